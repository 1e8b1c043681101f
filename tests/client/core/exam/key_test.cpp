// Keys read from answer sheets as the site's movies set them (coded text, tables with ruled lines),
// in every form real sheets use; the points their headings and the paper's give; the paper's time
// and full marks.
#include "client/core/exam/key.h"

#include "site/movies.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// pagesOf renders one page through site::pagesMovie and parses the result. It then collects the
// text of each frame, giving the exam::Pages that readKey and readPaper read.
exam::Pages pagesOf(const site::MoviePage &page)
{
    const std::string bytes = site::pagesMovie({page});
    const swf::Movie movie = swf::Movie::parse(QByteArray(bytes.data(), qsizetype(bytes.size())));
    exam::Pages pages;
    for (int frame = 0; frame < movie.frameCount(); ++frame)
        pages.push_back(swf::frameText(movie, frame));
    return pages;
}

// "N kind key" for each entry, "-" for no key.
QStringList entriesOf(const exam::Key &key)
{
    // An empty table cell, for example, becomes "3 open -": number 3, kind open and no key.
    QStringList entries;
    for (const exam::KeyEntry &entry : key.entries)
        entries << u"%1 %2 %3"_s.arg(entry.number)
                       .arg(exam::kindName(entry.kind), entry.key.isEmpty() ? u"-"_s : entry.key);
    return entries;
}

// Points are shown as "each/part", with "-" for a missing value. A multiple choice worth 6 with
// part marks of 3 reads "6/3", and a question with no points reads "-/-".
QString pointsOf(const exam::KeyEntry &entry)
{
    return u"%1/%2"_s.arg(entry.points.each ? QString::number(*entry.points.each) : u"-"_s,
        entry.points.part ? QString::number(*entry.points.part) : u"-"_s);
}

// One sheet layout: its name labels failures, the page is rendered into a movie, and expected is
// the entriesOf text readKey must give.
struct KeyForm {
    const char *name;
    site::MoviePage page;
    QStringList expected;
};

TEST(KeyReading, ReadsEveryFormOfAnswerSheet)
{
    // The expected lists carry the rules of each layout. A range like "1-5 BCDAB" gives one letter
    // to each number, and an empty table cell yields an open entry without moving later numbers.
    // Each 题号 row pairs with the 答案 row below it. Only the text after 【答案】 is a key, so
    // explanation lines add no entries. √, 对, 正确 and T all read as T. A worked answer beginning 解
    // becomes open with no key.
    const std::vector<KeyForm> forms {
        {"numbered, several a line, full-width and half-width marks",
            {u"数学答案"_s, {u"1．B　2．C　3．A"_s, u"4.D 5、B"_s, u"６．Ｃ　７．ＡＣ"_s, u"8.BD"_s}},
            {"1 choice B", "2 choice C", "3 choice A", "4 choice D", "5 choice B", "6 choice C", "7 multi AC",
                "8 multi BD"}},
        {"ranges of letters, the first after its heading",
            {u"英语答案"_s, {u"一、单项选择：1-5 BCDAB"_s, u"6～10 ACDBA　11—12 DC"_s}},
            {"1 choice B", "2 choice C", "3 choice D", "4 choice A", "5 choice B", "6 choice A", "7 choice C",
                "8 choice D", "9 choice B", "10 choice A", "11 choice D", "12 choice C"}},
        {"a table, an empty cell shifting nothing",
            {.heading = u"物理答案"_s,
                .lines = {u"以上为选择题答案"_s},
                .tableRows = {u"题号|1|2|3|4|5"_s, u"答案|B|C||D|AB"_s}},
            {"1 choice B", "2 choice C", "3 open -", "4 choice D", "5 multi AB"}},
        {"a table in two halves, judgements and several letters in its cells",
            {.heading = u"生物答案"_s,
                .tableRows = {u"题号|1|2|3|4|5"_s, u"答案|A|B|C|D|A"_s, u"题号|6|7|8|9|10"_s, u"答案|√|×|T|F|BC"_s}},
            {"1 choice A", "2 choice B", "3 choice C", "4 choice D", "5 choice A", "6 judge T", "7 judge F",
                "8 judge T", "9 judge F", "10 multi BC"}},
        {"two columns",
            {.heading = u"地理答案"_s, .lines = {u"1．B"_s, u"2．C"_s}, .rightColumn = {u"3．A"_s, u"4．D"_s}},
            {"1 choice B", "2 choice C", "3 choice A", "4 choice D"}},
        {"answer and explanation",
            {u"化学答案"_s,
                {u"1．【答案】C【解析】因为a＞0，所以选C"_s, u"2．【答案】BD"_s, u"【解析】由题意可知两项正确，"_s,
                    u"其余两项均不符合题意。"_s, u"3．【答案】-2"_s, u"【解析】代入计算即得。"_s}},
            {"1 choice C", "2 multi BD", "3 fill -2"}},
        {"judgements", {u"判断题答案"_s, {u"1．√ 2．× 3．对 4．错"_s, u"5．T 6．F 7．正确 8．错误"_s, u"9-12 √××√"_s}},
            {"1 judge T", "2 judge F", "3 judge T", "4 judge F", "5 judge T", "6 judge F", "7 judge T", "8 judge F",
                "9 judge T", "10 judge F", "11 judge F", "12 judge T"}},
        {"values and prose",
            {u"填空与解答"_s,
                {u"13．-2　14．3/4　15．x=2"_s, u"16．光合作用"_s,
                    u"17．解：设甲的速度为x千米每小时，列方程得2x+3=7，"_s, u"解得x=2，答：甲的速度为2千米每小时。"_s}},
            {"13 fill -2", "14 fill 3/4", "15 fill x=2", "16 fill 光合作用", "17 open -"}},
    };
    for (const KeyForm &form : forms) {
        // Each form is read on its own, and a failure names the form.
        const exam::Key key = exam::readKey(pagesOf(form.page));
        EXPECT_EQ(entriesOf(key), form.expected) << form.name;
    }
}

TEST(KeyReading, AnOpenQuestionKeepsItsWrittenAnswerForThePersonWhoMarks)
{
    // The worked answer runs over two lines. Finding text from the second line in reference shows
    // that continuation lines are joined to it.
    const exam::Key key = exam::readKey(pagesOf({u"答案"_s, {u"1．解：由题意得a=1，"_s, u"所以b=2。"_s}}));
    ASSERT_EQ(key.entries.size(), 1u);
    EXPECT_EQ(key.entries[0].kind, exam::Kind::Open);
    EXPECT_TRUE(key.entries[0].reference.contains(u"所以b=2"_s)) << key.entries[0].reference.toStdString();
}

TEST(KeyReading, PointsComeFromTheHeadingAboveUpToTheNext)
{
    // Points come from each heading. Section 一 gives 5 each. Section 二 gives 6 each and, from its
    // rule line, a part mark of 3. Section 三 gives 1.5. Section 四 names only a total of 10 for 2
    // questions, so each is 10 / 2 = 5. Section 五 names nothing, so 11 has neither value.
    const exam::Key key = exam::readKey(pagesOf({u"参考答案"_s,
        {u"一、选择题（本大题共4小题，每小题5分，共20分）"_s, u"1．B 2．C 3．A 4．D"_s,
            u"二、多选题（本题共2小题，每小题6分）"_s, u"全部选对的得6分，部分选对的得3分，有选错的得0分"_s,
            u"5．AC 6．BCD"_s, u"三、判断题（每小题1.5分）"_s, u"7．√ 8．×"_s, u"四、填空题（共2小题，共10分）"_s,
            u"9．-2 10．3/4"_s, u"五、解答题"_s, u"11．解：略。"_s}}));
    QStringList points;
    for (const exam::KeyEntry &entry : key.entries)
        points << u"%1 %2"_s.arg(entry.number).arg(pointsOf(entry));
    EXPECT_EQ(points,
        (QStringList {
            "1 5/-", "2 5/-", "3 5/-", "4 5/-", "5 6/3", "6 6/3", "7 1.5/-", "8 1.5/-", "9 5/-", "10 5/-", "11 -/-"}));
}

TEST(KeyReading, ThePaperGivesWhatTheSheetLeavesOut)
{
    // With no heading the key alone gives no points. The marking then counts each such question as
    // 1.
    exam::Key key = exam::readKey(pagesOf({u"参考答案"_s, {u"1．B 2．C 3．AC"_s}}));
    ASSERT_EQ(key.entries.size(), 3u);
    EXPECT_FALSE(key.entries[0].points.each) << "no heading: the marking counts 1";
    // The paper's header gives the minutes and full marks, and its section headings give points by
    // question number. addPaperFacts fills these into the key: 1 and 2 get 5 each, and 3 gets 6
    // with a part mark of 2.
    const exam::PaperFacts paper = exam::readPaper(pagesOf({u"2024年高一数学期末试卷"_s,
        {u"考试时间：90分钟　满分：150分"_s, u"一、选择题（本大题共2小题，每小题5分，共10分）"_s,
            u"1．下列各数中最小的是"_s, u"A．1 B．2 C．3 D．4"_s, u"2．计算1.5×2的结果是"_s,
            u"二、多选题（本大题共1小题，每小题6分）"_s, u"部分选对的得2分"_s, u"3．下列说法正确的是"_s}}));
    EXPECT_EQ(paper.minutes, 90);
    EXPECT_EQ(paper.fullMarks, 150);
    // addPaperFacts also carries the paper's minutes into the key, as checked at 277.
    exam::addPaperFacts(key, paper);
    EXPECT_EQ(pointsOf(key.entries[0]), "5/-");
    EXPECT_EQ(pointsOf(key.entries[1]), "5/-");
    EXPECT_EQ(pointsOf(key.entries[2]), "6/2");
    EXPECT_EQ(key.minutes, 90);
}

TEST(KeyReading, TheTimeAndFullMarksOfAHeader)
{
    struct Case {
        QString line;
        std::optional<int> minutes;
        std::optional<double> fullMarks;
    };
    // The same two facts are read with a colon, without one, and inside brackets. A line giving
    // only page and question counts leaves both empty.
    const std::vector<Case> cases {
        {u"考试时间：120分钟　满分：150分"_s, 120, 150},
        {u"时量：90分钟 满分100分"_s, 90, 100},
        {u"（考试时间120分钟，满分150分）"_s, 120, 150},
        {u"本试卷共4页，22小题"_s, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // The page is built by hand as one text line with its other fields empty, so only the
        // line's text is read.
        const exam::PaperFacts facts = exam::readPaper({{swf::TextLine {c.line, {}, {}}}});
        EXPECT_EQ(facts.minutes, c.minutes) << c.line.toStdString();
        EXPECT_EQ(facts.fullMarks, c.fullMarks) << c.line.toStdString();
    }
}

} // namespace
