// The answer card and the result window of a mock exam, as a person uses them: each kind of answer
// given through its own buttons reaches the attempts' file, and the result counts what the person
// marks of the open questions.
#include "client/gui/pages/reader/answercard.h"
#include "client/gui/pages/reader/examdialogs.h"
#include "client/gui/pages/reader/scoresdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Each test gets a Session over a fresh attempt store in its own temporary folder, with a
// five-question card that has one question of each kind. Questions 1 and 2 share a section, so the
// result window adds them together.
class ExamWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto store = std::make_unique<exam::AttemptStore>(dir.filePath(u"exam.db"_s));
        // The attempt starts with a one-hour limit, 3600 * 1000 ms, and is read back so the
        // Session holds the stored attempt with its id.
        const std::int64_t id = store->start(u"数学试题"_s, u"数学"_s, 3600 * 1000, QDateTime::currentDateTimeUtc());
        exam::Attempt attempt = *store->attempt(id);
        std::vector<exam::CardQuestion> card {
            {.number = 1, .kind = exam::Kind::Choice, .options = 4, .section = u"一、选择题（每小题5分）"_s},
            {.number = 2, .kind = exam::Kind::Multi, .options = 5, .section = u"一、选择题（每小题5分）"_s},
            {.number = 3, .kind = exam::Kind::Judge, .section = u"二、判断题"_s},
            {.number = 4, .kind = exam::Kind::Fill, .section = u"三、填空题"_s},
            {.number = 5,
                .kind = exam::Kind::Open,
                .page = 1,
                .boxes = {QRectF(10, 20, 30, 40)},
                .section = u"四、解答题"_s},
        };
        // The store is moved into the session. To see what actually reached the disk, stored()
        // opens a second store on the same file.
        session = std::make_unique<exam::Session>(std::move(store), std::move(attempt), std::move(card));
    }

    template <typename T> T *find(QWidget &in, const QString &name)
    {
        T *widget = in.findChild<T *>(name);
        // EXPECT_TRUE rather than ASSERT_TRUE: a missing widget fails the test but the helper
        // still returns, giving null.
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }

    void click(QWidget &in, const QString &name)
    {
        // Clicking is skipped when the button is missing; find has already recorded that failure.
        if (auto *button = find<QPushButton>(in, name))
            QTest::mouseClick(button, Qt::LeftButton);
    }

    std::map<int, QString> stored() const
    {
        std::map<int, QString> answers;
        // The open attempt is read from disk. Each answer is flattened to its text plus " flagged"
        // when flagged, so a single map comparison checks both.
        const std::optional<exam::Attempt> attempt = exam::AttemptStore(dir.filePath(u"exam.db"_s)).openAttempt();
        for (const auto &[number, state] : attempt->answers)
            answers[number] = state.text + (state.flagged ? u" flagged"_s : QString());
        return answers;
    }

    QTemporaryDir dir;
    std::unique_ptr<exam::Session> session;
};

TEST_F(ExamWindows, EachKindIsAnsweredWithItsOwnButtonsAndStoredAtOnce)
{
    gui::AnswerCard card(*session);
    card.show();
    QSignalSpy shown(&card, &gui::AnswerCard::questionChosen);
    click(card, u"btnOptionB"_s);
    click(card, u"btnCard2"_s);
    EXPECT_TRUE(find<QPushButton>(card, u"btnToggleE"_s)->isVisible()) << "five options, five toggles";
    click(card, u"btnToggleC"_s);
    click(card, u"btnToggleA"_s);
    click(card, u"btnFlag"_s);
    click(card, u"btnCard3"_s);
    click(card, u"btnJudgeF"_s);
    click(card, u"btnCard4"_s);
    // Each character is sent as a key event with Key_unknown and the character as text, so the
    // full-width digit arrives as typed and is stored as "３/4", unchanged.
    for (const QChar c : u"３/4"_s) // typed, full-width digit included
        QTest::sendKeyEvent(QTest::Click, find<QLineEdit>(card, u"edtFill"_s), Qt::Key_unknown, c, Qt::NoModifier);
    click(card, u"btnCard5"_s);
    click(card, u"chkOpenDone"_s);
    ASSERT_FALSE(shown.isEmpty());
    // The last questionChosen signal carries the open question's page, 1, and its first box.
    EXPECT_EQ(shown.last().at(0).toInt(), 1) << "the open question's page";
    EXPECT_EQ(shown.last().at(1).toRectF(), QRectF(10, 20, 30, 40));

    // Question 2's toggles were pressed C and then A, yet the stored answer is "AC", and btnFlag
    // marked it as flagged.
    const std::map<int, QString> expected {
        {1, u"B"_s}, {2, u"AC flagged"_s}, {3, u"F"_s}, {4, u"３/4"_s}, {5, u"已作答"_s}};
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(find<QPushButton>(card, u"btnCard2"_s)->toolTip(), u"第2题：标记"_s);
    EXPECT_EQ(find<QPushButton>(card, u"btnCard1"_s)->toolTip(), u"第1题：已作答"_s);

    click(card, u"btnCard1"_s);
    // Going back to question 1 reads the stored "B", and the card shows four option buttons
    // because that question has four options.
    EXPECT_TRUE(find<QPushButton>(card, u"btnOptionB"_s)->isChecked()) << "going back shows the answer given";
    EXPECT_FALSE(find<QPushButton>(card, u"btnOptionE"_s)->isVisible()) << "four options, four buttons";
}

TEST_F(ExamWindows, ResultCountsWhatThePersonMarksAndListsTheWrongOnes)
{
    // Scoring with the key below: question 1 gets 5, question 2 gets 3 of its 5 (answer A of AC,
    // part 3), question 3 gets 0 of 2, question 4 has no key entry, and question 5 is open and not
    // yet marked. That gives 8 of 5 + 5 + 2 = 12.
    session->setAnswer(1, u"B"_s);
    session->setAnswer(2, u"A"_s);
    session->setAnswer(3, u"T"_s);
    exam::Key key;
    key.entries = {
        {.number = 1, .kind = exam::Kind::Choice, .key = u"B"_s, .points = {.each = 5}},
        {.number = 2, .kind = exam::Kind::Multi, .key = u"AC"_s, .points = {.each = 5, .part = 3}},
        {.number = 3, .kind = exam::Kind::Judge, .key = u"F"_s, .points = {.each = 2}},
        {.number = 5, .kind = exam::Kind::Open, .reference = u"证明略"_s, .points = {.each = 10}},
    };
    gui::ExamResultDialog result(*session, key, session->handIn(key));
    // section() keeps the text before the first full-width space, which is the score part of the
    // label.
    EXPECT_EQ(find<QLabel>(result, u"lblExamScore"_s)->text().section(u'　', 0, 0), u"得分：8 / 12"_s);

    // Once marked, the open question enters the totals: 8 + 5 of 12 + 10. Its section reads 5 /
    // 10, and the fill-in section, which has no key, reads 0 / 0.
    find<QComboBox>(result, u"cmbMark5"_s)->setCurrentIndex(2); // 部分对
    EXPECT_EQ(find<QLabel>(result, u"lblExamScore"_s)->text().section(u'　', 0, 0), u"得分：13 / 22"_s);
    EXPECT_EQ(find<QLabel>(result, u"lblExamSections"_s)->text(),
        u"一、选择题：8 / 10\n二、判断题：0 / 2\n三、填空题：0 / 0\n四、解答题：5 / 10"_s);

    QSignalSpy wrong(&result, &gui::ExamResultDialog::wrongToNotebook);
    click(result, u"btnWrongToNotebook"_s);
    ASSERT_EQ(wrong.count(), 1);
    // The wrong list is 2 (partly right), 3 (wrong) and 5 (partly right). Question 1 scored in
    // full, and question 4 has no key entry.
    EXPECT_EQ(wrong.first().at(0).value<std::vector<int>>(), (std::vector<int> {2, 3, 5}));
    EXPECT_EQ(wrong.first().at(1).toString(), u"不会做"_s);
}

TEST(ExamScores, EachSubjectIsALineOfItsAttemptsHandedIn)
{
    // Each attempt starts at 09:00 UTC on the given December day and is handed in an hour later.
    // The chart plots score / possible as a percentage.
    auto attempt = [](const QString &subject, double score, double possible, bool handedIn, int day) {
        exam::Attempt a;
        a.paper = subject + u"试卷"_s;
        a.subject = subject;
        a.startedAt = QDateTime(QDate(2026, 12, day), QTime(9, 0), QTimeZone::utc());
        a.handedIn = handedIn;
        a.handedInAt = a.startedAt.addSecs(3600);
        a.score = score;
        a.possible = possible;
        return a;
    };
    const std::vector<exam::Attempt> attempts {attempt(u"数学"_s, 60, 120, true, 1),
        attempt(u"英语"_s, 30, 30, true, 2), attempt(u"数学"_s, 90, 120, true, 3), attempt(u"数学"_s, 10, 0, false, 4)};
    gui::ScoresDialog scores(attempts);
    auto *chart = scores.findChild<gui::ScoreChart *>(u"chartScores"_s);
    ASSERT_TRUE(chart);
    // 60/120 gives 50 and 90/120 gives 75 for 数学, and 30/30 gives 100 for 英语. The attempt of day 4
    // is not handed in and adds no point.
    const std::map<QString, std::vector<double>> expected {{u"数学"_s, {50, 75}}, {u"英语"_s, {100}}};
    EXPECT_EQ(chart->lines(), expected) << "an attempt not handed in draws nothing";
    EXPECT_FALSE(chart->grab().isNull());
    auto *table = scores.findChild<QTableWidget *>(u"tblAttempts"_s);
    ASSERT_EQ(table->rowCount(), 4) << "every attempt is listed, the last first";
    // Row 0 is the day-4 attempt, the last one, which was never handed in.
    EXPECT_EQ(table->item(0, 3)->text(), u"未交卷"_s);
}

} // namespace
