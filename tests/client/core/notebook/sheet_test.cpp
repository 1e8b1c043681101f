// Practice sheets read back with poppler's tools, as a PDF viewer reads them: A4 vector pages, a
// header, the chosen questions in order at their natural size with exactly their text, nothing of
// the questions beside them, space to write when asked, and the answers on pages of their own.
#include "client/core/notebook/questions.h"
#include "client/core/notebook/sheet.h"

#include "site/movies.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pageText(const QString &pdf, int page)
{
    return run(PDFTOTEXT, {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

// The box in points of the words on the first page that hold any of the characters of text.
QRectF wordsBox(const QString &pdf, const QString &text)
{
    const QString html = run(PDFTOTEXT, {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QRectF box;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!text.contains(m.captured(5)) && !m.captured(5).contains(text))
            continue;
        const QRectF found(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        box = box.isNull() ? found : box.united(found);
    }
    return box;
}

struct Paper {
    std::shared_ptr<const swf::Movie> movie;
    std::vector<swf::TextLine> lines;
    std::vector<notebook::Question> questions;
};

Paper paperOf(const std::vector<site::MoviePage> &pages)
{
    const std::string bytes = site::pagesMovie(pages);
    Paper paper;
    paper.movie =
        std::make_shared<const swf::Movie>(swf::Movie::parse(QByteArray(bytes.data(), qsizetype(bytes.size()))));
    paper.lines = swf::frameText(*paper.movie, 0);
    paper.questions = notebook::findQuestions(paper.lines);
    return paper;
}

notebook::SheetPiece pieceOf(const Paper &paper, std::size_t question)
{
    return {paper.movie, 0, paper.questions.at(question).boxes.at(0), paper.lines};
}

const QStringList QuestionLines {QStringLiteral("1．下列各数中最小的是"), QStringLiteral("A．−3 B．0 C．1 D．2"),
    QStringLiteral("2．计算三加四的结果是"), QStringLiteral("A．5 B．6 C．7 D．8"),
    QStringLiteral("3．化简分数十二分之八")};

TEST(PracticeSheet, HoldsTheChosenQuestionsRenumberedWithTheirAnswersAtTheEnd)
{
    const Paper paper = paperOf({{QStringLiteral("七年级数学练习"), QuestionLines}});
    const Paper answers = paperOf({{QStringLiteral("答案页"), {QStringLiteral("1．A"), QStringLiteral("2．C")}}});
    ASSERT_EQ(paper.questions.size(), 3u);
    ASSERT_EQ(answers.questions.size(), 2u);

    QTemporaryDir folder;
    const QString pdf = folder.filePath("sheet.pdf");
    notebook::SheetOptions options;
    options.title = QStringLiteral("期中错题练习");
    options.date = QDate(2025, 3, 3);
    options.answers = true;
    // The third question first, then the second with its answer: renumbered 1 and 2.
    const notebook::SheetOutcome outcome =
        notebook::writeSheet(pdf, {{{pieceOf(paper, 2)}, {}}, {{pieceOf(paper, 1)}, {pieceOf(answers, 1)}}}, options);
    ASSERT_TRUE(outcome.written) << outcome.error.toStdString();
    EXPECT_EQ(outcome.pages, 2);

    const QString info = run(PDFINFO, {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2")));
    EXPECT_EQ(run(PDFIMAGES, {"-list", pdf}).split('\n', Qt::SkipEmptyParts).size(), 2) << "vectors: no picture";

    const QString questions = pageText(pdf, 1);
    for (const QString &expected : {QStringLiteral("期中错题练习"), QStringLiteral("2025年3月3日"),
             QStringLiteral("姓名"), QStringLiteral("得分"), QStringLiteral("3．化简分数十二分之八"),
             QStringLiteral("2．计算三加四的结果是"), QStringLiteral("A．5 B．6 C．7 D．8")})
        EXPECT_TRUE(questions.contains(expected)) << expected.toStdString() << "\n" << questions.toStdString();
    EXPECT_LT(questions.indexOf(QStringLiteral("化简")), questions.indexOf(QStringLiteral("三加四")));
    for (const QString &outside : {QStringLiteral("七年级"), QStringLiteral("最小"), QStringLiteral("2．C")})
        EXPECT_FALSE(questions.contains(outside)) << outside.toStdString();

    const QString answerPage = pageText(pdf, 2);
    EXPECT_TRUE(answerPage.contains(QStringLiteral("答案")));
    EXPECT_TRUE(answerPage.contains(QStringLiteral("（无答案）"))) << "the first has none";
    EXPECT_TRUE(answerPage.contains(QStringLiteral("2．C")));
    EXPECT_FALSE(answerPage.contains(QStringLiteral("1．A")));

    // Natural size: a twip of the stage is a twip of the paper (20 to the point).
    const QString words = QStringLiteral("3．化简分数十二分之八");
    const QRectF drawn = wordsBox(pdf, words);
    double sourceWidth = 0;
    for (const swf::TextLine &line : paper.lines) {
        if (const qsizetype at = line.text.indexOf(words); at >= 0)
            sourceWidth = line.boxes[std::size_t(at + words.size() - 1)].right() - line.boxes[std::size_t(at)].left();
    }
    ASSERT_GT(sourceWidth, 0);
    EXPECT_NEAR(drawn.width(), sourceWidth / 20, sourceWidth / 20 * 0.03);

    // Nothing of the paper around the pieces is drawn: below the last question the page is white.
    run(PDFTOPPM, {"-r", "72", "-f", "1", "-l", "1", "-png", pdf, folder.filePath("page")});
    const QImage page(folder.filePath("page-1.png"));
    ASSERT_FALSE(page.isNull());
    const QRectF last = wordsBox(pdf, QStringLiteral("A．5 B．6 C．7 D．8"));
    ASSERT_FALSE(last.isNull());
    // The next line of the paper stands a few points below the piece's last.
    const int below = int(last.bottom() + 1);
    int ink = 0;
    for (int y = below; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 200;
    }
    EXPECT_EQ(ink, 0) << "ink below row " << below;
}

TEST(PracticeSheet, AWidePieceIsScaledToTheWidthAndWritingSpaceFollowsEachQuestion)
{
    const Paper paper = paperOf({{QStringLiteral("练习"), QuestionLines}});
    QTemporaryDir folder;
    notebook::SheetQuestion wide {{pieceOf(paper, 0)}, {}};
    wide.question[0].box.setWidth(30000); // wider than an A4 page
    const notebook::SheetQuestion next {{pieceOf(paper, 1)}, {}};

    const QString plain = folder.filePath("plain.pdf"), spaced = folder.filePath("spaced.pdf");
    notebook::SheetOptions options;
    ASSERT_TRUE(notebook::writeSheet(plain, {wide, next}, options).written);
    options.writingSpace = true;
    ASSERT_TRUE(notebook::writeSheet(spaced, {wide, next}, options).written);

    const QRectF scaled = wordsBox(plain, QStringLiteral("下列各数中最小的是"));
    const QRectF natural = wordsBox(plain, QStringLiteral("计算三加四的结果是"));
    EXPECT_LT(scaled.height(), natural.height() * 0.6) << "30000 twips fitted into about 9000";
    const double gap = wordsBox(spaced, QStringLiteral("计算三加四的结果是")).top() - natural.top();
    EXPECT_GT(gap, 100) << "about 5 cm to write in below the first question";
    EXPECT_EQ(notebook::writeSheet(plain, {}, options).written, false);
}

} // namespace
