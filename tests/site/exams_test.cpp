// The demo papers as a student sits them: Chinese line breaking wherever the site sets text, papers
// that stay on their pages, and answer sheets whose text gives the key the generator meant.
#include "site/exams.h"
#include "site/generator.h"
#include "site/movies.h"

#include "common/files.h"
#include "common/gbk.h"
#include "swf/movie.h"
#include "swf/pagetext.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Each character one unit wide, so that a case says where its lines end.
QStringList brokenAt(const QString &line, int width)
{
    // The lambda is the measure breakLines applies to candidate pieces. Returning the UTF-16
    // length makes width a character count, so "x²" counts as two.
    return site::breakLines(line, width, [](const QString &piece) { return qreal(piece.size()); });
}

TEST(BreakLines, NoLineStartsWithAStopOrEndsWithAnOpeningMark)
{
    struct Case {
        const char *line;
        int width;
        QStringList expected;
    };
    // Worked case: for "一二三。四五" in 3, a plain cut after 三 would start a line with 。, so 三 moves
    // down with it, giving 一二 / 三。四 / 五. A full-width blank at a cut is dropped, digits stay with
    // 元, a long underline is cut at the width but its last underscore stays with the closing stop,
    // and a run of stops with no legal cut is still split.
    const Case cases[] = {
        {"一二三四五六", 3, {"一二三", "四五六"}},
        {"一二三。四五", 3, {"一二", "三。四", "五"}},
        {"一二三，」四五", 4, {"一二", "三，」四", "五"}},
        {"一二（三四五", 3, {"一二", "（三四", "五"}},
        {"一二“三”四五", 3, {"一二", "“三”", "四五"}},
        {"一二》三四", 2, {"一", "二》", "三四"}},
        {"一二．三四", 2, {"一", "二．", "三四"}},
        {"选择题（　　）", 5, {"选择题", "（　　）"}},
        {"数值x=150元", 5, {"数值x=", "150元"}},
        {"一二x²三", 3, {"一二", "x²三"}},
        {"He went home.", 8, {"He went", "home."}},
        {"则x=______。", 6, {"则x=", "_____", "_。"}},
        {"一二——三四", 3, {"一二", "——三", "四"}},
        {"一二三……", 4, {"一二三", "……"}},
        {"一二　三四", 3, {"一二", "三四"}},
        {"。。。。", 2, {"。。", "。。"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(brokenAt(QString::fromUtf8(c.line), c.width), c.expected) << c.line << " in " << c.width;
}

std::string read(const QString &path)
{
    // files::readFile gives no value for a missing file. Throwing names the path instead of
    // letting a test compare against empty bytes.
    const auto bytes = files::readFile(path);
    if (!bytes)
        throw std::runtime_error("missing " + path.toStdString());
    return *bytes;
}

// Parses a generated movie and returns the text lines of each frame, so the vector index is the
// page number.
std::vector<std::vector<swf::TextLine>> pagesOf(const QString &path)
{
    const std::string bytes = read(path);
    const swf::Movie movie = swf::Movie::parse(QByteArray(bytes.data(), qsizetype(bytes.size())));
    std::vector<std::vector<swf::TextLine>> pages;
    for (int frame = 0; frame < movie.frameCount(); ++frame)
        pages.push_back(swf::frameText(movie, frame));
    return pages;
}

QString withoutBlanks(QString text)
{
    // Removes ASCII spaces and ideographic spaces (U+3000). Text is compared with both removed, so
    // blanks gained or lost at line cuts do not matter.
    return text.remove(' ').remove(QChar(0x3000));
}

// Every line's text of the pages joined, without the blanks where lines were cut. The pages whose
// numbers twoColumns holds are read by column, the left before the right: their lines side by side
// share baselines.
QString joined(const std::vector<std::vector<swf::TextLine>> &pages, const std::set<size_t> &twoColumns = {})
{
    // kMovieWidth is in pixels and character boxes are in twips, 20 to a pixel. Halving gives the
    // page's middle line.
    constexpr qreal kMiddle = site::kMovieWidth * 20 / 2; // in twips
    QString text;
    for (size_t page = 0; page < pages.size(); ++page) {
        QString left, right;
        for (const swf::TextLine &line : pages[page]) {
            for (qsizetype i = 0; i < line.text.size(); ++i)
                (twoColumns.count(page) && line.boxes[size_t(i)].center().x() > kMiddle ? right : left) += line.text[i];
        }
        // The left column is appended before the right, so a two-column page reads the whole left
        // column first.
        text += left + right;
    }
    return withoutBlanks(text);
}

// Generates the tiny site once for the suite into a temporary folder and builds the same catalog.
// Both are raw pointers: the catalog is deleted first, then the folder, whose deletion removes the
// generated files.
class DemoPapers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        temp = new QTemporaryDir;
        site::generate(temp->filePath("www"), {site::Profile::Tiny, "127.0.0.1:9999"});
        catalog = new site::Catalog(site::buildCatalog(site::Profile::Tiny));
    }
    static void TearDownTestSuite()
    {
        delete catalog;
        delete temp;
    }
    // Movie names are GBK byte strings; gbk::toPath turns one into a file-system path under
    // www/swf.
    static QString movie(const std::string &gbkName) { return temp->filePath("www/swf/") + gbk::toPath(gbkName); }

    static inline QTemporaryDir *temp = nullptr;
    static inline site::Catalog *catalog = nullptr;
};

// The same marks the BreakLines cases keep off line starts and line ends, now checked on every
// line the movies actually draw.
const QString kNoLineStart = QStringLiteral("。，、；：？！）》」』】．");
const QString kNoLineEnd = QStringLiteral("（《「『【");

TEST_F(DemoPapers, EveryLineOfPapersAndSheetsKeepsTheLineBreakingRules)
{
    for (const site::Paper *paper : catalog->papers()) {
        std::vector<QString> movies {movie(site::paperSwfName(paper->fullName))};
        if (paper->hasAnswer)
            movies.push_back(movie(site::answerSwfName(paper->fullName)));
        for (const QString &path : movies) {
            for (const auto &lines : pagesOf(path)) {
                for (const swf::TextLine &line : lines) {
                    // Trimming keeps edge blanks from hiding a stop. An empty line would make
                    // front() and back() undefined, so ASSERT ends the test first.
                    const QString text = line.text.trimmed();
                    ASSERT_FALSE(text.isEmpty());
                    EXPECT_FALSE(kNoLineStart.contains(text.front())) << text.toStdString();
                    EXPECT_FALSE(kNoLineEnd.contains(text.back())) << text.toStdString();
                }
            }
        }
    }
}

// A paper prints its header, every question with its options, and stays on its pages, a figure
// below the first page's text included.
TEST_F(DemoPapers, PapersPrintEveryQuestionWithItsOptionsWithinThePage)
{
    constexpr qreal kFigureRoom = 150 + 24; // the figure's height and the gap above it, in pixels
    std::set<site::QuestionKind> kinds;
    for (const site::Paper *paper : catalog->papers()) {
        const auto pages = pagesOf(movie(site::paperSwfName(paper->fullName)));
        std::set<size_t> twoColumns; // the later pages of every other paper
        // Parity is part of the loop condition, so papers with an odd sequence get an empty set
        // and are read line by line. Page 0 is never split.
        for (size_t page = 1; page < pages.size() && paper->sequence % 2 == 0; ++page)
            twoColumns.insert(page);
        const QString text = joined(pages, twoColumns);
        const site::ExamPaper exam = site::examOf(*paper, site::Profile::Tiny);
        EXPECT_TRUE(text.contains(withoutBlanks(exam.header))) << exam.header.toStdString();
        // The header must take one of two forms and end with the full marks. For 100 marks the
        // second form ends "满分：100分".
        EXPECT_TRUE(QRegularExpression(
            QStringLiteral("^(考试时间：\\d+分钟　满分|时量：\\d+分钟　满分：)%1分$").arg(exam.fullMarks))
                        .match(exam.header)
                        .hasMatch())
            << exam.header.toStdString();
        double points = 0;
        for (const site::ExamSection &section : exam.sections) {
            EXPECT_TRUE(text.contains(withoutBlanks(section.heading))) << section.heading.toStdString();
            for (const site::ExamQuestion &question : section.questions) {
                kinds.insert(question.kind);
                points += question.points;
                EXPECT_TRUE(text.contains(withoutBlanks(question.stem))) << question.stem.toStdString();
                for (qsizetype i = 0; i < question.options.size(); ++i) {
                    // Option i is printed as its letter, a full-width stop and its text: option 0
                    // as "A．…", option 1 as "B．…".
                    EXPECT_TRUE(text.contains(withoutBlanks(
                        QStringLiteral("%1．%2").arg(QChar(char16_t(u'A' + i))).arg(question.options[i]))))
                        << question.stem.toStdString();
                }
            }
        }
        // The question points, summed as doubles, must equal the paper's full marks exactly.
        EXPECT_EQ(points, exam.fullMarks) << paper->fullName;
        for (size_t page = 0; page < pages.size(); ++page) {
            // Box bottoms are in twips, so dividing by 20 gives pixels. On the first page of a
            // paper with a figure, text must end kFigureRoom above the bottom of the movie.
            const qreal lowest = site::kMovieHeight - (page == 0 && paper->hasFigure ? kFigureRoom : 0);
            for (const swf::TextLine &line : pages[page]) {
                for (const QRectF &box : line.boxes)
                    EXPECT_LE(box.bottom() / 20, lowest)
                        << paper->fullName << " page " << page << ": " << line.text.toStdString();
            }
        }
    }
    EXPECT_EQ(kinds.size(), 5u) << "the tiny site asks every kind of question";
}

// The numbers and answers a sheet's text gives: "1. 【答案】C【解析】…" (an item goes on over the
// lines below it), "1-5 BCDAB", the rows "题号 1 2 …" over "答案 C A …" of a table, and "1．C".
std::map<int, QString> keysOnSheet(const std::vector<std::vector<swf::TextLine>> &pages)
{
    // Four forms are tried on each line. Once an explained item has been seen, item is never
    // reset, not even across pages. Every later line that is not itself explained is then appended
    // to that item, and the other forms are not tried again.
    static const QRegularExpression explained(QStringLiteral("^(\\d+)\\. 【答案】(.*)$"));
    static const QRegularExpression range(QStringLiteral("(\\d+)-(\\d+) ([A-D]+)"));
    static const QRegularExpression listed(QStringLiteral("(?:^|[ 　])(\\d+)．([^ 　]+)"));
    std::map<int, QString> keys;
    int item = 0; // the explained item the lines go on with
    for (const auto &lines : pages) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const QString &text = lines[i].text;
            if (const auto match = explained.match(text); match.hasMatch()) {
                item = match.captured(1).toInt();
                keys[item] = match.captured(2);
                continue;
            }
            if (item > 0) {
                keys[item] += text;
                continue;
            }
            // "1-5 BCDAB" gives 1→B, 2→C, 3→D, 4→A, 5→B. The letter for n is at n minus the
            // range's first number.
            for (auto it = range.globalMatch(text); it.hasNext();) {
                const auto match = it.next();
                for (int n = match.captured(1).toInt(); n <= match.captured(2).toInt(); ++n)
                    keys[n] = match.captured(3).at(n - match.captured(1).toInt());
            }
            // The number must begin the line or follow a blank; the answer runs to the next ASCII
            // or ideographic blank.
            for (auto it = listed.globalMatch(text); it.hasNext();) {
                const auto match = it.next();
                keys[match.captured(1).toInt()] = match.captured(2);
            }
            // A row starting with 题号 is paired with the next line when that line starts with 答案.
            // Columns are matched by position up to the shorter row, so "题号 1 2" over "答案 C A"
            // gives 1→C and 2→A.
            const QStringList numbers = text.split(' ', Qt::SkipEmptyParts);
            const QStringList answers =
                i + 1 < lines.size() ? lines[i + 1].text.split(' ', Qt::SkipEmptyParts) : QStringList();
            if (numbers.value(0) == QStringLiteral("题号") && answers.value(0) == QStringLiteral("答案")) {
                for (qsizetype c = 1; c < numbers.size() && c < answers.size(); ++c)
                    keys[numbers[c].toInt()] = answers[c];
            }
        }
    }
    for (auto &[number, key] : keys)
        key = withoutBlanks(key.section(QStringLiteral("【解析】"), 0, 0));
    return keys;
}

QString judgeInWords(const QString &key)
{
    // √ reads as 对; any other key reads as 错.
    return key == QStringLiteral("√") ? QStringLiteral("对") : QStringLiteral("错");
}

TEST_F(DemoPapers, TheKeyOfEveryPaperIsWhatItsAnswerSheetSays)
{
    std::set<site::SheetForm> forms;
    for (const site::Paper *paper : catalog->papers()) {
        if (!paper->hasAnswer)
            continue;
        const site::SheetForm form = site::sheetFormOf(*paper);
        forms.insert(form);
        const auto pages = pagesOf(movie(site::answerSwfName(paper->fullName)));
        const std::map<int, QString> onSheet = keysOnSheet(pages);
        const std::vector<site::ExamQuestion> key = site::answerKeyOf(*paper, site::Profile::Tiny);
        // On picture sheets the key is drawn rather than set as text, so the first question's
        // number must not be found in the text.
        if (form == site::SheetForm::ListedPictures || form == site::SheetForm::TablePictures) {
            EXPECT_EQ(onSheet.count(key.front().number), 0u) << "drawn as a picture: " << paper->fullName;
            continue;
        }
        for (const site::ExamQuestion &question : key) {
            // ASSERT stops here so at() below cannot throw.
            ASSERT_EQ(onSheet.count(question.number), 1u) << paper->fullName << " " << question.number;
            const QString shown = onSheet.at(question.number);
            // An open answer is checked only against the first ten characters of its key with
            // blanks removed. A judge answer may show either the symbol or the word.
            if (question.kind == site::QuestionKind::Open)
                EXPECT_TRUE(shown.startsWith(withoutBlanks(question.key).left(10))) << shown.toStdString();
            else if (question.kind == site::QuestionKind::Judge && shown != question.key)
                EXPECT_EQ(shown, judgeInWords(question.key)) << paper->fullName << " " << question.number;
            else
                EXPECT_EQ(shown, question.key) << paper->fullName << " " << question.number;
        }
    }
    EXPECT_EQ(forms.size(), 5u) << "the tiny site's sheets take five of the forms";
}

// Points agree with the headings: a multiple-choice section gives some points for some right options.
TEST_F(DemoPapers, SectionHeadingsCountTheirQuestionsAndPoints)
{
    bool sawPartial = false;
    for (const site::Paper *paper : catalog->papers()) {
        for (const site::ExamSection &section : site::examOf(*paper, site::Profile::Tiny).sections) {
            double total = 0;
            for (const site::ExamQuestion &question : section.questions) {
                total += question.points;
                // Becomes true once any question in any section gives points for a partly right
                // answer.
                sawPartial = sawPartial || question.partialPoints > 0;
                if (question.kind == site::QuestionKind::Multi)
                    EXPECT_GE(question.key.size(), 2) << question.stem.toStdString();
            }
            // The heading must state the question count as "共N小题" and the total as "共T分" or
            // "满分T分". A whole total prints without a decimal point, so 12 points gives "共12分".
            EXPECT_TRUE(section.heading.contains(QStringLiteral("共%1小题").arg(section.questions.size())))
                << section.heading.toStdString();
            EXPECT_TRUE(section.heading.contains(QStringLiteral("共%1分").arg(total))
                || section.heading.contains(QStringLiteral("满分%1分").arg(total)))
                << section.heading.toStdString();
        }
    }
    EXPECT_TRUE(sawPartial);
}

} // namespace
