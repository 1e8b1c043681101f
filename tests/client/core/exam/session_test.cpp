// The answer card found in a paper's pages, the wrong questions kept as the notebook keeps them,
// and a session that keeps every change in the attempts' file at once, counts only the time it
// runs, warns once, and ends when time is up.
#include "client/core/exam/session.h"
#include "client/core/exam/wrongquestions.h"

#include "site/movies.h"
#include "tests/support/waiting.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Unlike key_test's helper this takes several pages. Each page becomes one frame, and its position
// is the p number cardQuestions reports.
exam::Pages pagesOf(const std::vector<site::MoviePage> &moviePages)
{
    const std::string bytes = site::pagesMovie(moviePages);
    const swf::Movie movie = swf::Movie::parse(QByteArray(bytes.data(), qsizetype(bytes.size())));
    exam::Pages pages;
    for (int frame = 0; frame < movie.frameCount(); ++frame)
        pages.push_back(swf::frameText(movie, frame));
    return pages;
}

TEST(AnswerCard, TakesEachQuestionOnceWithTheKindItsSectionAndOptionsSay)
{
    const exam::Pages pages = pagesOf({
        {u"2010年高考数学试题"_s,
            {u"一、选择题（每小题5分，共10分）"_s, u"1．集合{1,2}的子集有几个"_s, u"A．1　B．2"_s, u"C．3　D．4"_s,
                u"2．下列各数中最小的是"_s, u"A．-1　B．0　C．1　D．2　E．3"_s, u"二、多项选择题（每小题6分）"_s,
                u"3．下列函数中是奇函数的有"_s, u"A．y=x　B．y=x²　C．y=sinx　D．y=cosx"_s}},
        {u"2010年高考数学试题"_s,
            {u"三、判断题"_s, u"4．空集是任何集合的子集。（　　）"_s, u"四、填空题"_s, u"5．2的平方是______。"_s,
                u"五、解答题"_s, u"6．证明：三角形内角和为180度。"_s}},
    });
    const std::vector<exam::CardQuestion> card = exam::cardQuestions(pages);
    QStringList seen;
    for (const exam::CardQuestion &q : card)
        seen << u"%1 %2 %3 p%4"_s.arg(q.number).arg(exam::kindName(q.kind)).arg(q.options).arg(q.page);
    // Question 2 has five options yet stays a choice. Question 3 is multi from its section
    // heading, and the later questions take their kinds from 判断题, 填空题 and 解答题. Questions 4 to 6
    // come from the second page.
    EXPECT_EQ(seen.join(u", "_s).toStdString(),
        "1 choice 4 p0, 2 choice 5 p0, 3 multi 4 p0, 4 judge 4 p1, 5 fill 4 p1, 6 open 4 p1");

    exam::Key key;
    key.entries.push_back({.number = 2, .kind = exam::Kind::Multi, .key = u"AB"_s});
    key.entries.push_back({.number = 6, .kind = exam::Kind::Open});
    std::vector<exam::CardQuestion> refined = card;
    // Question 2's key entry has letters and the kind Multi, which replaces the guessed choice.
    // Question 6's entry has no key.
    exam::takeKindsFromKey(refined, key);
    EXPECT_EQ(refined[1].kind, exam::Kind::Multi) << "the key's kind wins";
    EXPECT_EQ(refined[5].kind, exam::Kind::Open) << "a key without an answer leaves the guess";
}

TEST(AnswerCard, SubjectComesFromThePapersName)
{
    EXPECT_EQ(exam::subjectOf(u"2010年高考语文全国卷真题"_s), u"语文"_s);
    // When no subject appears in the name, 其他 is returned.
    EXPECT_EQ(exam::subjectOf(u"期末考试卷"_s), u"其他"_s);
}

// Each test gets its own temporary folder. start opens a store there and begins an attempt at the
// current UTC time. It then reads that attempt back by id and hands both the store and the attempt
// to a Session with a fixed three-question card.
class ExamSession : public ::testing::Test {
protected:
    QString file(const QString &name = u"exam.db"_s) const { return dir.filePath(name); }

    std::unique_ptr<exam::Session> start(std::int64_t limitMs, const QString &name = u"exam.db"_s)
    {
        auto store = std::make_unique<exam::AttemptStore>(file(name));
        const std::int64_t id = store->start(u"数学试题"_s, u"数学"_s, limitMs, QDateTime::currentDateTimeUtc());
        exam::Attempt attempt = *store->attempt(id);
        return std::make_unique<exam::Session>(std::move(store), std::move(attempt), card());
    }

    static std::vector<exam::CardQuestion> card()
    {
        return {{.number = 1, .kind = exam::Kind::Choice}, {.number = 2, .kind = exam::Kind::Fill},
            {.number = 3, .kind = exam::Kind::Open}};
    }

    QTemporaryDir dir;
};

TEST_F(ExamSession, EveryChangeIsInTheFileBeforeTheSessionEnds)
{
    auto session = start(60 * 60 * 1000);
    session->setAnswer(1, u"B"_s);
    session->setAnswer(2, u"3/4"_s);
    session->setFlagged(2, true);
    EXPECT_EQ(session->stateOf(1), exam::CardState::Answered);
    // Question 2 has an answer and a flag, and reports Flagged. Question 3 was never touched and
    // stays Unanswered.
    EXPECT_EQ(session->stateOf(2), exam::CardState::Flagged);
    EXPECT_EQ(session->stateOf(3), exam::CardState::Unanswered);

    // Read by a second store while the session still runs: what a killed client leaves behind.
    const std::optional<exam::Attempt> left = exam::AttemptStore(file()).openAttempt();
    // The second store reads the file while the session's own store still has it open.
    ASSERT_TRUE(left);
    EXPECT_EQ(left->answers.at(1).text, u"B"_s);
    EXPECT_EQ(left->answers.at(2).text, u"3/4"_s);
    EXPECT_TRUE(left->answers.at(2).flagged);
}

TEST_F(ExamSession, OnlyTimeWhileItRunsCountsAndHandingInClosesIt)
{
    std::int64_t id = 0;
    {
        auto store = std::make_unique<exam::AttemptStore>(file());
        id = store->start(u"数学试题"_s, u"数学"_s, 60 * 60 * 1000, QDateTime::currentDateTimeUtc());
        // The attempt is closed with 20 of 60 minutes used. The session built from the reopened
        // file must start from 40 minutes left, within 2000 ms of clock drift before the check.
        store->setTimeUsed(id, 20 * 60 * 1000);
    }
    auto store = std::make_unique<exam::AttemptStore>(file());
    exam::Attempt attempt = *store->openAttempt();
    exam::Session session(std::move(store), attempt, card());
    EXPECT_NEAR(double(session.timeLeftMs()), 40.0 * 60 * 1000, 2000) << "the time left as it was";

    session.setAnswer(1, u"B"_s);
    exam::Key key;
    key.entries.push_back({.number = 1, .kind = exam::Kind::Choice, .key = u"B"_s});
    key.entries.push_back({.number = 2, .kind = exam::Kind::Fill, .key = u"1"_s});
    // Question 1 is right. Question 2 is unanswered and wrong, and without headings each is worth
    // 1, so the result is 1 of 2.
    const exam::Marking marking = session.handIn(key);
    EXPECT_EQ(marking.score, 1);
    EXPECT_EQ(marking.possible, 2);
    session.setAnswer(2, u"1"_s);
    EXPECT_EQ(session.answerOf(2), QString()) << "a handed-in attempt takes no answer";

    // remark stores the person's changed marks, 1 + 3 = 4 of 2 + 5 = 7. A fresh store reads them
    // back at 516.
    exam::Marking byPerson = marking;
    byPerson.score += 3;
    byPerson.possible += 5;
    session.remark(byPerson);

    exam::AttemptStore after(file());
    EXPECT_FALSE(after.openAttempt());
    EXPECT_TRUE(after.attempt(id)->handedIn);
    EXPECT_EQ(after.attempt(id)->score, 4) << "the person's marks are kept";
    EXPECT_EQ(after.attempt(id)->possible, 7);
}

TEST_F(ExamSession, WarnsOnceNearTheEndAndStopsWhenTimeIsUp)
{
    auto session = start(1500);
    QSignalSpy warned(session.get(), &exam::Session::fewMinutesLeft);
    QSignalSpy up(session.get(), &exam::Session::timeUp);
    // WaitUntil gives the 1500 ms limit up to 5 s to run out before failing.
    EXPECT_TRUE(WaitUntil([&] { return up.count() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(session->timeLeftMs(), 0);
    EXPECT_EQ(warned.count(), 0) << "a session that starts within the warning's time is not warned";

    // The limit is 1200 ms above kWarningMs, so the warning is due about 1.2 s in. A separate file
    // keeps this attempt apart from the first session's.
    auto longer = start(exam::Session::kWarningMs + 1200, u"longer.db"_s);
    QSignalSpy warnedOnce(longer.get(), &exam::Session::fewMinutesLeft);
    EXPECT_TRUE(WaitUntil([&] { return warnedOnce.count() == 1; }, std::chrono::seconds(5)));
    // A condition that is never true makes WaitUntil simply wait 1200 ms. That lets the timer run
    // past the end, where a second warning would show.
    WaitUntil([] { return false; }, std::chrono::milliseconds(1200));
    EXPECT_EQ(warnedOnce.count(), 1);
}

} // namespace

namespace {

TEST(WrongQuestions, AreKeptWithTheirPieceOfThePaperAndOfTheAnswerSheet)
{
    exam::ExamFiles files;
    files.paperFile = u"/papers/math.swf"_s;
    files.paperPages = pagesOf({{u"数学试题"_s,
        {u"一、选择题"_s, u"1．集合{1,2}的子集有几个"_s, u"A．1　B．2　C．3　D．4"_s, u"2．1+1等于"_s,
            u"A．1　B．2　C．3　D．4"_s}}});
    files.sheetFile = u"/papers/math-answer.swf"_s;
    files.sheetPages = pagesOf({{u"数学答案"_s, {u"1．D"_s, u"2．B"_s}}});
    const std::vector<exam::CardQuestion> card = exam::cardQuestions(files.paperPages);

    // Question 7 is tagged but is not on the card. Only question 1 yields an item, with its piece
    // of the paper file, its piece of the sheet file and its tag.
    const std::vector<notebook::NewItem> items =
        exam::notebookItems(card, {{1, u"粗心"_s}, {7, u"不会做"_s}}, files, u"数学试题"_s, u"数学"_s, 1700000000);
    ASSERT_EQ(items.size(), 1u) << "a number the card does not hold is left out";
    const notebook::NewItem &item = items.front();
    ASSERT_EQ(item.question.size(), 1u);
    EXPECT_EQ(item.question.front().movieFile, files.paperFile);
    EXPECT_TRUE(item.question.front().text.startsWith(u"1．集合"_s)) << item.question.front().text.toStdString();
    EXPECT_FALSE(item.question.front().text.contains(u"1+1"_s)) << "only its own question";
    ASSERT_EQ(item.answer.size(), 1u);
    EXPECT_EQ(item.answer.front().movieFile, files.sheetFile);
    EXPECT_TRUE(item.answer.front().text.contains(u"D"_s)) << item.answer.front().text.toStdString();
    EXPECT_EQ(item.tags, QStringList {u"粗心"_s});
    EXPECT_EQ(item.paper, u"数学试题"_s);
}

} // namespace
