// Question finding on a generated movie: the picture below a question, drawn as a shape filled with
// its bitmap, joins that question's box.
#include "client/core/notebook/questions.h"

#include "site/movies.h"

#include <gtest/gtest.h>

namespace {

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
    const QRectF stage(0, 0, site::kMovieWidth * 20, site::kMovieHeight * 20);
    for (const QRectF &figure : figures)
        EXPECT_LT(figure.width() * figure.height(), stage.width() * stage.height() / 2)
            << "the paper itself is no figure";
}

} // namespace
