// Question finding on generated movies: the picture below a question, drawn as a shape filled with
// its bitmap, joins that question's box; on a two-column page each question keeps to its column.
#include "client/core/notebook/questions.h"

#include "site/movies.h"

#include <gtest/gtest.h>

namespace {

// Each test builds a movie with the site's page generator, parses it back with swf::Movie::parse,
// and runs the notebook finders on frame 0. The first test passes the rectangles from figuresOf
// into findQuestions. It checks that every figure falls inside the second question's bounds and
// outside the first's, and that none covers half the stage. The second test passes no figures. It
// checks that each of four questions stays on its side of the stage's midline and carries its
// option line in its text.
TEST(QuestionsOfAMovie, APictureBelowTheLastQuestionJoinsIt)
{
    site::MoviePage page {QStringLiteral("几何练习"),
        {QStringLiteral("1．如图，求三角形的面积"), QStringLiteral("2．如图，量出角的度数")}, true};
    const std::string bytes = site::pagesMovie({page}, site::figureImage(3));
    const swf::Movie movie = swf::Movie::parse(QByteArray(bytes.data(), qsizetype(bytes.size())));
    const std::vector<QRectF> figures = notebook::figuresOf(movie, 0);
    ASSERT_FALSE(figures.empty());
    const std::vector<notebook::Question> questions = notebook::findQuestions(swf::frameText(movie, 0), figures);
    ASSERT_EQ(questions.size(), 2u);
    for (const QRectF &figure : figures) {
        EXPECT_TRUE(questions[1].bounds().contains(figure)) << "the figure goes with the question above it";
        EXPECT_FALSE(questions[0].bounds().intersects(figure));
    }
    // kMovieWidth and kMovieHeight are scaled by 20 into twips, the unit of the parsed boxes.
    const QRectF stage(0, 0, site::kMovieWidth * 20, site::kMovieHeight * 20);
    // A shape as large as half the stage or more, such as the page background, must not have been
    // taken for a figure.
    for (const QRectF &figure : figures)
        EXPECT_LT(figure.width() * figure.height(), stage.width() * stage.height() / 2)
            << "the paper itself is no figure";
}

TEST(QuestionsOfAMovie, OnATwoColumnPageEachQuestionKeepsToItsColumn)
{
    site::MoviePage page;
    page.heading = QStringLiteral("七年级语文期中试卷");
    const QString options = QStringLiteral("A．甲的说法正确  B．乙的说法正确");
    page.lines = {QStringLiteral("1．阅读下面的文字，说说作者的观点是什么。"), options,
        QStringLiteral("2．找出文中的比喻句，并说明它的作用。"), options};
    page.rightColumn = {QStringLiteral("3．解释下列词语在句中的含义并造句。"), options,
        QStringLiteral("4．比较两种观点的异同，谈谈你的看法。"), options};
    const std::string bytes = site::pagesMovie({page});
    const swf::Movie movie = swf::Movie::parse(QByteArray(bytes.data(), qsizetype(bytes.size())));
    const std::vector<notebook::Question> questions = notebook::findQuestions(swf::frameText(movie, 0));
    ASSERT_EQ(questions.size(), 4u);
    // The midline in twips: questions 1 and 2 must end left of it, and questions 3 and 4 must
    // start right of it.
    const double middle = site::kMovieWidth * 20 / 2.0;
    for (const notebook::Question &question : questions) {
        SCOPED_TRACE(question.text.toStdString());
        ASSERT_EQ(question.boxes.size(), 1u);
        const bool left = question.number == "1" || question.number == "2";
        EXPECT_EQ(question.bounds().right() < middle, left);
        EXPECT_EQ(question.bounds().left() > middle, !left);
        // options.left(8) is "A．甲的说法正确", the first option, so each question must have taken the
        // option line set under it.
        EXPECT_TRUE(question.text.contains(options.left(8))) << "its options go with it";
    }
    // Question 4 ends the right column at the foot of the page. Question 2 ends the left column,
    // but text still follows it in the right column, so it does not reach the page end.
    EXPECT_TRUE(questions[3].reachesPageEnd);
    EXPECT_FALSE(questions[1].reachesPageEnd) << "the right column follows the left one";
}

} // namespace
