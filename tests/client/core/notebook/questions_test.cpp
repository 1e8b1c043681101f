// Question finding over generated pages whose question boxes are known (one column and two,
// parts of questions, a question across a page end, a figure), and over the shared document pages.
#include "client/core/notebook/questions.h"

#include "swf/movie.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

namespace {

// Page sets text lines glyph by glyph and records the box of each line under the labels it is
// given. expectQuestions then compares what findQuestions returns, in order, with those labelled
// boxes. The tests cover one and two columns, sections and parts, text carried over to the next
// page (carriedOver), headings of another size, and numbered notes set before the real questions.
// They also cover lookup by box (questionIn), by point (questionAt), the text under a box
// (textInside), and answers found by number (answerFor). The last two tests read the shared SWF
// documents in the test data.
constexpr double Size = 240; // twips: 12-point text

// A page set character by character, each line remembered under the labels of the questions it
// belongs to, so that a question's box is the union of its lines.
class Page {
public:
    // Characters are placed left to right from x: a CJK character advances a full size and any
    // other character half a size, and a space moves the pen without getting a box. Each glyph box
    // starts 0.8·size above the baseline and is size tall, so a 240-twip line at baseline 1000
    // spans y 808 to 1048. The union of the line's glyphs is appended under each label; with no
    // labels nothing is recorded, which is how page numbers and running heads are set.
    void line(
        double x, double baseline, const QString &text, const std::vector<const char *> &labels, double size = Size)
    {
        QRectF box;
        double pen = x;
        for (const QChar c : text) {
            const double width = swf::isCjk(c) ? size : size / 2;
            if (!c.isSpace()) {
                swf::PlacedChar placed;
                placed.text = c;
                placed.box = QRectF(pen, baseline - 0.8 * size, width, size);
                placed.baseline = baseline;
                placed.height = size;
                m_chars.push_back(placed);
                box = box.isNull() ? placed.box : box.united(placed.box);
            }
            pen += width;
        }
        for (const char *label : labels)
            m_boxes[label].push_back(box);
    }
    // The label's boxes: lines that follow each other down one column make one box.
    std::vector<QRectF> boxesOf(const char *label) const
    {
        std::vector<QRectF> joined;
        for (const QRectF &box : m_boxes.at(label)) {
            if (!joined.empty() && box.top() > joined.back().top())
                joined.back() = joined.back().united(box);
            else
                joined.push_back(box);
        }
        return joined;
    }
    std::vector<swf::TextLine> lines() const { return swf::intoLines(m_chars); }

private:
    std::vector<swf::PlacedChar> m_chars;
    // One rectangle per line, kept in the order lines were set, which the joining in boxesOf
    // relies on.
    std::map<std::string, std::vector<QRectF>> m_boxes;
};

// One question expected from findQuestions, in the order found; label names its boxes in Page.
struct Expected {
    const char *label;
    notebook::QuestionLevel level;
    QString number;
    std::vector<QRectF> extra = {}; // figures that join the first box
    bool reachesPageEnd = false;
};

// Compares level, number, exact boxes and the page-end flag for each found question. Expected
// boxes are the label's joined boxes with each extra figure united into the last of them, so a
// question split over two columns takes its figure into its second box.
void expectQuestions(const Page &page, const std::vector<QRectF> &figures, const std::vector<Expected> &expected)
{
    const std::vector<notebook::Question> found = notebook::findQuestions(page.lines(), figures);
    // Fatal on a count mismatch, so the loop below never indexes past the expected list.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(found[i].level, expected[i].level);
        EXPECT_EQ(found[i].number, expected[i].number);
        std::vector<QRectF> boxes = page.boxesOf(expected[i].label);
        for (const QRectF &figure : expected[i].extra)
            boxes.back() = boxes.back().united(figure);
        EXPECT_EQ(found[i].boxes, boxes);
        EXPECT_EQ(found[i].reachesPageEnd, expected[i].reachesPageEnd);
    }
}

using L = notebook::QuestionLevel;

TEST(Questions, OneColumnWithSectionsPartsOptionsAndAFigure)
{
    Page page;
    page.line(600, 1000, QStringLiteral("一、选择题（每题3分）"), {"S1"});
    page.line(600, 1400, QStringLiteral("1．下列各数中，最小的数是"), {"S1", "Q1"});
    page.line(900, 1800, QStringLiteral("A．−3 B．0 C．1 D．2"), {"S1", "Q1"});
    page.line(600, 2200, QStringLiteral("2. 一袋米重 3 千克，求它的一半"), {"S1", "Q2"});
    page.line(600, 2600, QStringLiteral("1.5 千克等于多少克？"), {"S1", "Q2"}); // a decimal, not a stem
    page.line(900, 3000, QStringLiteral("（1）写出算式"), {"S1", "Q2", "P1"});
    page.line(900, 3400, QStringLiteral("（2）求出结果"), {"S1", "Q2", "P2"});
    page.line(600, 3800, QStringLiteral("二、填空题"), {"S2"});
    page.line(600, 4200, QStringLiteral("3、3 的平方是多少"), {"S2", "Q3"});
    page.line(600, 4600, QStringLiteral("第4题 如图，求阴影部分的面积"), {"S2", "Q4"});
    page.line(900, 5000, QStringLiteral("A．1 B．2"), {"S2", "Q4"});
    // A running foot with no label: no question box may reach down to it, and its digits must not
    // start a question.
    page.line(5000, 15000, QStringLiteral("第 1 页 共 4 页"), {});
    // The figure lies just below Q4's option line at baseline 5000. It is expected in Q4 and in
    // section S2, which holds Q4, and both reach the page end because nothing numbered follows.
    const QRectF figure(1000, 5300, 3000, 1500);
    // Expected order is the order of each entry's first line down the page, so a section comes
    // before its questions and a part after its question.
    expectQuestions(page, {figure},
        {
            {"S1", L::Section, QStringLiteral("一")},
            {"Q1", L::Question, QStringLiteral("1")},
            {"Q2", L::Question, QStringLiteral("2")},
            {"P1", L::Part, QStringLiteral("1")},
            {"P2", L::Part, QStringLiteral("2")},
            {"S2", L::Section, QStringLiteral("二"), {figure}, true},
            {"Q3", L::Question, QStringLiteral("3")},
            {"Q4", L::Question, QStringLiteral("4"), {figure}, true},
        });
}

TEST(Questions, TwoColumnsKeepEachQuestionInItsColumn)
{
    Page page;
    const double left = 600, right = 6400;
    // Set in reading order: the left column, then the right; lines of prose, which part columns.
    page.line(left, 1000, QStringLiteral("1．下列运算正确的是哪一个选项呢"), {"Q1"});
    page.line(left, 1400, QStringLiteral("A．甲 B．乙 C．丙 D．丁"), {"Q1"});
    page.line(left, 1800, QStringLiteral("2．计算两个分数相加的结果并化简"), {"Q2"});
    page.line(left, 2200, QStringLiteral("①通分②相加，再把结果约分到最简"), {"Q2", "P1"}); // ② inside the line
    page.line(left, 2600, QStringLiteral("3．这道题的题干从左栏开始写起来"), {"Q3"});
    page.line(right, 1000, QStringLiteral("接着上一栏写完的题干，选出正确的"), {"Q3"});
    page.line(right, 1400, QStringLiteral("A．对 B．错"), {"Q3"});
    page.line(right, 1800, QStringLiteral("4．解方程并写出每一步的理由和依据"), {"Q4"});
    page.line(right, 2200, QStringLiteral("①移项，把含未知数的项移到左边"), {"Q4", "P4"});
    page.line(right, 2600, QStringLiteral("②合并同类项得到答案并检验结果"), {"Q4", "P5"});
    // Only the last question and the last part, both at the bottom of the right column, reach the
    // page end.
    expectQuestions(page, {},
        {
            {"Q1", L::Question, QStringLiteral("1")},
            {"Q2", L::Question, QStringLiteral("2")},
            {"P1", L::Part, QStringLiteral("①")},
            {"Q3", L::Question, QStringLiteral("3")},
            {"Q4", L::Question, QStringLiteral("4"), {}, true},
            {"P4", L::Part, QStringLiteral("①")},
            {"P5", L::Part, QStringLiteral("②"), {}, true},
        });
    EXPECT_EQ(page.boxesOf("Q3").size(), 2u) << "question 3 reads on at the top of the right column";
}

TEST(Questions, AQuestionAcrossAPageEndGoesOnAtTheTopOfTheNext)
{
    Page first;
    first.line(600, 1000, QStringLiteral("5．一辆汽车从甲地开往乙地"), {"Q5"});
    // This line sits near the foot at baseline 15000, so Q5 reaches the page end; the unlabelled
    // page number below it belongs to no question.
    first.line(600, 15000, QStringLiteral("每小时行驶的路程相同，"), {"Q5"});
    first.line(5000, 16000, QStringLiteral("第 2 页"), {});
    expectQuestions(first, {}, {{"Q5", L::Question, QStringLiteral("5"), {}, true}});

    Page next;
    next.line(5000, 300, QStringLiteral("- 3 -"), {});
    next.line(600, 600, QStringLiteral("七年级数学期中试卷"), {}, Size * 1.5); // the running head
    // A line that starts with a digit but continues question 5. It must come back from carriedOver
    // as one box covering both "rest" lines, and it must not start a question.
    next.line(600, 1000, QStringLiteral("4 小时到达，求速度"), {"rest"});
    next.line(600, 1400, QStringLiteral("A．60 B．70"), {"rest"});
    next.line(600, 1800, QStringLiteral("6．下一题"), {"Q6"});
    // The page number and the 1.5-size running head lie above the carried text, and the test
    // expects them outside the returned box.
    const std::optional<QRectF> rest = notebook::carriedOver(next.lines());
    ASSERT_TRUE(rest);
    EXPECT_EQ(*rest, next.boxesOf("rest").at(0));
    expectQuestions(next, {}, {{"Q6", L::Question, QStringLiteral("6"), {}, true}});

    EXPECT_FALSE(notebook::carriedOver(first.lines())) << "a page that starts with a stem carries nothing over";
}

// A line set in another size than the text is no part of the question above it: a section
// heading, a running head at the top of a column, a running foot at the page's end.
TEST(Questions, AHeadingOrARunningHeadOrFootInAnotherSizeEndsAQuestion)
{
    Page oneColumn;
    oneColumn.line(600, 1000, QStringLiteral("7. maintain holiday arrivals at 2007 levels"), {"Q7"});
    oneColumn.line(600, 1400, QStringLiteral("Status: not achieved this year"), {"Q7"});
    // A heading at 1.4 times the text size between Q7 and Q8: Q7's box must stop at its second
    // line.
    oneColumn.line(600, 1900, QStringLiteral("TRADE TRAINING"), {}, Size * 1.4);
    oneColumn.line(600, 2400, QStringLiteral("8. satisfaction levels of travel sellers"), {"Q8"});
    oneColumn.line(600, 2800, QStringLiteral("Status: achieved"), {"Q8"});
    // A running foot at 0.7 times the size; its digits "2009" must not start a question or join
    // Q8.
    oneColumn.line(5000, 15000, QStringLiteral("Tourism Annual Report 2009"), {}, Size * 0.7);
    expectQuestions(
        oneColumn, {}, {{"Q7", L::Question, QStringLiteral("7")}, {"Q8", L::Question, QStringLiteral("8"), {}, true}});

    Page twoColumns;
    const double left = 600, right = 6400;
    twoColumns.line(left, 1000, QStringLiteral("1．下列运算正确的是哪一个选项呢"), {"Q1"});
    twoColumns.line(left, 1400, QStringLiteral("A．甲 B．乙 C．丙 D．丁"), {"Q1"});
    twoColumns.line(right, 1000, QStringLiteral("阅读理解"), {}, Size * 1.5); // the next column's heading
    twoColumns.line(right, 1600, QStringLiteral("2．阅读下面的短文回答后面的问题"), {"Q2"});
    twoColumns.line(right, 2000, QStringLiteral("A．对 B．错"), {"Q2"});
    expectQuestions(
        twoColumns, {}, {{"Q1", L::Question, QStringLiteral("1")}, {"Q2", L::Question, QStringLiteral("2"), {}, true}});
    EXPECT_EQ(twoColumns.boxesOf("Q1").size(), 1u);
}

// The opening of real papers: numbered notes before the questions, numbers that start again at
// one, sub-questions numbered inside a question. Each case is one small page, a line under 400 twips.
TEST(Questions, NotesAndNumbersStartingAgainLeaveThePapersQuestions)
{
    // One line of a case: its text and the labels of the questions it belongs to.
    struct Set {
        const char *text;
        std::vector<const char *> labels;
    };
    // Each case lists its lines in order with their labels. Lines without labels, such as numbered
    // notes, must fall inside no question.
    const struct {
        const char *name;
        std::vector<Set> lines;
        std::vector<Expected> expected;
    } cases[] = {
        {"notes under their heading, then questions numbered from one",
            {{"注意事项：", {}}, {"1．本试卷共 4 页，满分 100 分。", {}}, {"2．答题前请写好姓名和考号。", {}},
                {"3．选择题用 2B 铅笔填涂。", {}}, {"4．考试结束后交回答题卡。", {}},
                {"1．下列各数中，最小的数是", {"Q1"}}, {"A．−3 B．0 C．1 D．2", {"Q1"}},
                {"2．3 的相反数是 ____", {"Q2"}}, {"3．解方程 2x + 1 = 5（5分）", {"Q3"}}},
            {{"Q1", L::Question, "1"}, {"Q2", L::Question, "2"}, {"Q3", L::Question, "3", {}, true}}},
        {"notes without a heading before the first section",
            {{"1．本卷共三道大题。", {}}, {"2．考试时间九十分钟。", {}}, {"一、选择题（每题 3 分）", {"S1"}},
                {"1．下列运算正确的是", {"S1", "Q1"}}, {"A．a+a=a² B．a·a=a²", {"S1", "Q1"}},
                {"2．8 的立方根是（　）", {"S1", "Q2"}}},
            {{"S1", L::Section, "一", {}, true}, {"Q1", L::Question, "1"}, {"Q2", L::Question, "2", {}, true}}},
        {"the notes of a prompt in one line, then a notes heading's items",
            {{"提示: 1、本卷 6 页 2、用黑色笔 3、不得涂改 4、交卷", {}}, {"考生须知", {}}, {"1、保持卡面清洁", {}},
                {"2、按题号作答", {}}, {"1．计算 |−2| 的值（　）", {"Q1"}}, {"2．化简 3a − a", {"Q2"}}},
            {{"Q1", L::Question, "1"}, {"Q2", L::Question, "2", {}, true}}},
        {"numbers starting again without a heading: the run of stems with options is the paper's",
            {{"1．满分 120 分", {}}, {"2．时间 100 分钟", {}}, {"1．下面四个数中最大的是", {"Q1"}},
                {"A．1 B．2 C．3 D．4", {"Q1"}}, {"2．函数 y=2x 的图像经过第 ____ 象限", {"Q2"}}},
            {{"Q1", L::Question, "1"}, {"Q2", L::Question, "2", {}, true}}},
        {"sub-questions and a list inside a question stay inside it",
            {{"5．阅读下面的材料，回答问题（10分）", {"Q5"}}, {"1）找出文中的比喻句", {"Q5"}},
                {"2）说明它的作用", {"Q5"}}, {"（1）作者的观点是什么", {"Q5", "P1"}}, {"① 写出两点", {"Q5", "P1"}},
                {"1．第一段讲了什么", {"Q5", "P1"}}, {"2．第二段讲了什么", {"Q5", "P1"}}, {"6．作文（40分）", {"Q6"}}},
            {{"Q5", L::Question, "5"}, {"P1", L::Part, "1"}, {"Q6", L::Question, "6", {}, true}}},
    };
    for (const auto &[name, lines, expected] : cases) {
        SCOPED_TRACE(name);
        Page page;
        // Every case gets a fresh page, with lines at x 600 starting at baseline 1000 and set 400
        // twips apart.
        double baseline = 1000;
        for (const auto &[text, labels] : lines) {
            // The case texts are narrow UTF-8 literals, hence fromUtf8.
            page.line(600, baseline, QString::fromUtf8(text), labels);
            baseline += 400;
        }
        expectQuestions(page, {}, expected);
    }
}

TEST(Questions, ABoxTakenFromThePageNamesTheQuestionItHolds)
{
    Page page;
    page.line(600, 1000, QStringLiteral("1．求下列各式的值"), {"Q1"});
    page.line(900, 1400, QStringLiteral("（1）2+3"), {"Q1", "P1"});
    page.line(900, 1800, QStringLiteral("（2）4×5"), {"Q1", "P2"});
    page.line(600, 2200, QStringLiteral("2．化简"), {"Q2"});
    // Without figures this gives Q1, its parts (1) and (2), then Q2, so questions[3] is question
    // 2.
    const std::vector<notebook::Question> questions = notebook::findQuestions(page.lines());
    ASSERT_EQ(questions.size(), 4u);
    const QRectF q1 = page.boxesOf("Q1")[0], q2 = page.boxesOf("Q2")[0];
    // The spanning box runs from Q1's top at y 808 to Q2's bottom at 2248, so its middle at 1528
    // lies inside Q1, which ends at 1848. A part's own box resolves to the question that holds it,
    // not to the part.
    const std::vector<std::tuple<const char *, QRectF, const notebook::Question *>> cases {
        {"the question's own box", q1.adjusted(-100, -100, 100, 100), &questions[0]},
        {"a part alone: the question it belongs to", page.boxesOf("P2")[0], &questions[0]},
        {"the next question's box", q2, &questions[3]},
        {"a box dragged over both: the one under its middle", questions[0].bounds().united(q2), &questions[0]},
        {"a box beside the text", QRectF(9000, 9000, 500, 500), nullptr},
    };
    for (const auto &[what, box, expected] : cases)
        EXPECT_EQ(notebook::questionIn(questions, box), expected) << what;
}

TEST(Questions, ThePointFindsTheInnermostQuestionAndTheBoxItsText)
{
    Page page;
    page.line(600, 1000, QStringLiteral("1．求下列各式的值"), {"Q1"});
    page.line(900, 1400, QStringLiteral("（1）2+3"), {"Q1", "P1"});
    page.line(900, 1800, QStringLiteral("（2）4×5"), {"Q1", "P2"});
    const std::vector<swf::TextLine> lines = page.lines();
    const std::vector<notebook::Question> questions = notebook::findQuestions(lines);
    ASSERT_EQ(questions.size(), 3u);
    // The centre of a part's line gives the part, as the innermost question there. The point (700,
    // 900) falls on the "1" of Q1's first line, and (700, 5000) lies below all text.
    const std::vector<std::pair<QPointF, const notebook::Question *>> cases {
        {page.boxesOf("P2")[0].center(), &questions[2]},
        {page.boxesOf("P1")[0].center(), &questions[1]},
        {QPointF(700, 900), &questions[0]},
        {QPointF(700, 5000), nullptr},
    };
    for (const auto &[point, expected] : cases)
        EXPECT_EQ(notebook::questionAt(questions, point), expected) << point.x() << "," << point.y();
    // textInside is expected to return only the lines inside the box, joined with newlines in
    // reading order.
    EXPECT_EQ(notebook::textInside(lines, questions[2].boxes[0]), QStringLiteral("（2）4×5"));
    EXPECT_EQ(
        notebook::textInside(lines, questions[0].bounds()), QStringLiteral("1．求下列各式的值\n（1）2+3\n（2）4×5"));
}

TEST(Questions, AnAnswerIsFoundByTheNumberOfItsQuestion)
{
    Page first, second;
    first.line(600, 1000, QStringLiteral("一、选择题"), {});
    first.line(600, 1400, QStringLiteral("1．A 2．C"), {"A1"}); // answers in a row: the row is the first
    first.line(600, 1800, QStringLiteral("3．D"), {"A3"});
    second.line(600, 1000, QStringLiteral("二、解答题"), {});
    second.line(600, 1400, QStringLiteral("12．解：x=2"), {"A12"});
    second.line(600, 1800, QStringLiteral("检验：代入原方程成立"), {"A12"});
    const std::vector<std::vector<swf::TextLine>> pages {first.lines(), second.lines()};
    const std::vector<std::tuple<QString, int, const Page *, const char *>> cases {
        {QStringLiteral("1"), 0, &first, "A1"},
        {QStringLiteral("3"), 0, &first, "A3"},
        {QStringLiteral("12"), 1, &second, "A12"},
    };
    for (const auto &[number, page, on, label] : cases) {
        // answerFor searches the pages in order and gives the page index with the answer. Answer
        // 12 runs over two lines, so its expected boxes are those two lines joined into one.
        const std::optional<notebook::FoundAnswer> found = notebook::answerFor(number, pages);
        ASSERT_TRUE(found) << number.toStdString();
        EXPECT_EQ(found->page, page);
        EXPECT_EQ(found->answer.boxes, on->boxesOf(label));
    }
    // No 5 appears on either page, and "一" numbers only a section heading.
    EXPECT_FALSE(notebook::answerFor(QStringLiteral("5"), pages));
    EXPECT_FALSE(notebook::answerFor(QStringLiteral("一"), pages)) << "sections are not answers";
}

// On real converted pages, whatever they hold: every box lies on the stage and holds nothing of
// the next question of its level.
TEST(Questions, SharedDocumentPagesGiveBoxesThatDoNotOverlapTheirNeighbours)
{
    const QDir documents(testpaths::testDataDir() + "/swf/documents");
    const QStringList files = documents.entryList({"*.swf"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    int found = 0;
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(documents.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const swf::Movie movie = swf::Movie::parse(file.readAll());
        // The stage from the movie header, in twips. Boxes may stick out by 20 twips, one pixel,
        // on each side.
        const swf::Rect &frame = movie.header().stage;
        const QRectF stage(frame.xMin, frame.yMin, frame.width(), frame.height());
        const std::vector<notebook::Question> questions =
            notebook::findQuestions(swf::frameText(movie, 0), notebook::figuresOf(movie, 0));
        found += int(questions.size());
        for (std::size_t i = 0; i < questions.size(); ++i) {
            for (const QRectF &box : questions[i].boxes)
                EXPECT_TRUE(stage.adjusted(-20, -20, 20, 20).contains(box)) << questions[i].text.toStdString();
            for (std::size_t j = i + 1; j < questions.size(); ++j) {
                // Questions of another level, such as a part inside its question, may overlap, so
                // only the next question of the same level is compared.
                if (questions[j].level != questions[i].level)
                    continue;
                for (const QRectF &a : questions[i].boxes) {
                    for (const QRectF &b : questions[j].boxes)
                        EXPECT_FALSE(a.intersects(b))
                            << questions[i].text.toStdString() << " / " << questions[j].text.toStdString();
                }
                break; // the next of its level only
            }
        }
    }
    // Writes the total count into the test report.
    RecordProperty("questions", found);
}

// Headings between questions of the shared pages belong to none of them.
TEST(Questions, SharedDocumentHeadingsEndTheQuestionAboveThem)
{
    const std::vector<std::pair<const char *, QString>> cases {
        {"tourismnz2008_20.swf", QStringLiteral("TRADE TRAINING")},
    };
    for (const auto &[name, heading] : cases) {
        QFile file(testpaths::testDataDir() + "/swf/documents/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const swf::Movie movie = swf::Movie::parse(file.readAll());
        const std::vector<swf::TextLine> lines = swf::frameText(movie, 0);
        const std::vector<notebook::Question> questions = notebook::findQuestions(lines, notebook::figuresOf(movie, 0));
        ASSERT_FALSE(questions.empty()) << name;
        for (const notebook::Question &question : questions) {
            EXPECT_FALSE(question.text.contains(heading)) << name << ": " << question.text.toStdString();
            // Checks the question's text and also the text under its bounds, since a box could
            // take in the heading even when the question text does not.
            EXPECT_FALSE(notebook::textInside(lines, question.bounds()).contains(heading))
                << name << ": the box of " << question.number.toStdString() << " takes the heading in";
        }
    }
}

} // namespace
