// The mock exam as a student sits it: a demo paper started from the reading bar with the time its
// header gives, some questions answered on the card and one flagged, the client killed in the
// middle, the exam continued at the next start with the time it had left, handed in and marked
// against the key the site meant, and the wrong questions sent to the notebook and found there.
#include "common/gbk.h"
#include "site/catalog.h"
#include "site/exams.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/journeys/journey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

using namespace journey;
using namespace std::chrono_literals;

namespace {

// Everything the journey needs to sit one paper. The list name is used to find the paper, the
// movie path is used to recognise the loaded document, the minutes come from the exam header, and
// the key is used both to answer and to work out the expected score.
struct PaperToSit {
    QString name;
    QString movie;
    int minutes = 0;
    std::vector<site::ExamQuestion> key;
};

// A paper whose answer sheet gives its key as coded text, with two choice questions at least.
PaperToSit paperToSit()
{
    // The paper chosen is the first in catalog order that has an answer, whose sheet is not given
    // as pictures, and whose key holds two or more choice questions. The parent and the child both
    // call this, so both pick the same paper from the same demo catalog.
    const site::Catalog catalog = site::buildCatalog(site::Profile::Demo);
    for (const site::Paper *paper : catalog.papers()) {
        const site::SheetForm form = site::sheetFormOf(*paper);
        if (!paper->hasAnswer || form == site::SheetForm::ListedPictures || form == site::SheetForm::TablePictures)
            continue;
        std::vector<site::ExamQuestion> key = site::answerKeyOf(*paper, site::Profile::Demo);
        if (std::count_if(key.begin(), key.end(), [](auto &q) { return q.kind == site::QuestionKind::Choice; }) < 2)
            continue;
        const QString header = site::examOf(*paper, site::Profile::Demo).header;
        // The minutes come from the first "digits分钟" in the header, so "考试时间120分钟" gives 120.
        // Without a match, captured(1) is empty and toInt gives 0.
        const int minutes = QRegularExpression(QStringLiteral("(\\d+)分钟")).match(header).captured(1).toInt();
        return {gbk::toQString(paper->name), gbk::toPath(site::paperSwfName(paper->fullName)), minutes, key};
    }
    // ADD_FAILURE does not stop the test. The caller gets a default paper with an empty name and
    // key and minutes 0.
    ADD_FAILURE() << "the demo site has no paper with a coded key and choice questions";
    return {};
}

// Counts only choice questions, because && skips the decrement for other kinds. The post-decrement
// compares before lowering: with which 1, the first choice question sees 1 and leaves 0, and the
// second sees 0 and matches. Returns nullptr when there are fewer choice questions than asked for.
const site::ExamQuestion *choiceQuestion(const PaperToSit &paper, int which)
{
    for (const site::ExamQuestion &question : paper.key)
        if (question.kind == site::QuestionKind::Choice && which-- == 0)
            return &question;
    return nullptr;
}

// Gives a letter that differs from the key: "A" for any key but "A", and "B" for "A". So "C" gives
// "A".
QString wrongLetter(const QString &right)
{
    return right == u"A" ? QStringLiteral("B") : QStringLiteral("A");
}

// Searches only inside the answer card, so a same-named button elsewhere in the window is not
// matched. Returns nullptr while the card is absent, which the WaitUntil calls read as not yet
// shown or as already gone.
QPushButton *cardButton(Client &client, const QString &name)
{
    auto *card = client.window().findChild<QWidget *>(QStringLiteral("pnlAnswerCard"));
    return card ? card->findChild<QPushButton *>(name) : nullptr;
}

// Starts the exam on the paper and answers: the first choice question right, the second wrong,
// the third question flagged. Returns once the card shows all three.
void sitAndAnswer(Client &client, const PaperToSit &paper)
{
    auto *player = client.find<swf::PlayerWidget>("FlashShiTi");
    ASSERT_NO_FATAL_FAILURE(openFromCatalog(client, paper.name, u8("阅读")));
    // Reading is only ready once the player holds a document whose path ends with the paper's
    // movie.
    ASSERT_TRUE(WaitUntil([&] { return player->document() && player->document()->path().endsWith(paper.movie); }, 60s));
    // The first lambda opens the start dialog from the exam button. The second answers the dialog
    // named dlgStartExam once it shows, within 60s.
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "dlgStartExam", [&] { press(client.find<QToolButton>("btnExam")); },
        [&](QDialog *dialog) {
            // The spin box must come prefilled with the minutes parsed from the paper's header.
            EXPECT_EQ(dialog->findChild<QSpinBox *>("spnMinutes")->value(), paper.minutes)
                << "the time the paper's header gives";
            keepPicture(dialog, "exam-start");
            press(dialog->findChild<QPushButton *>("btnStartExam"));
        },
        60s));
    // The hand-in button appearing is what marks the answer card as built.
    ASSERT_TRUE(WaitUntil([&] { return cardButton(client, QStringLiteral("btnHandIn")); }));
    const site::ExamQuestion *first = choiceQuestion(paper, 0), *second = choiceQuestion(paper, 1);
    // Each option press follows picking that question's card button, because the test relies on
    // the option going to the question picked last. Option buttons are named btnOption plus the
    // letter.
    press(cardButton(client, QStringLiteral("btnCard%1").arg(first->number)));
    press(cardButton(client, QStringLiteral("btnOption") + first->key));
    press(cardButton(client, QStringLiteral("btnCard%1").arg(second->number)));
    press(cardButton(client, QStringLiteral("btnOption") + wrongLetter(second->key)));
    // paper.key[2] is the third question of any kind. It is flagged and left unanswered.
    press(cardButton(client, QStringLiteral("btnCard%1").arg(paper.key[2].number)));
    press(cardButton(client, QStringLiteral("btnFlag")));
    // The tooltips carry each question's state, answered or flagged. After the restart the same
    // two are checked again.
    EXPECT_EQ(cardButton(client, QStringLiteral("btnCard%1").arg(first->number))->toolTip(),
        u8("第%1题：已作答").arg(first->number));
    EXPECT_EQ(cardButton(client, QStringLiteral("btnCard%1").arg(paper.key[2].number))->toolTip(),
        u8("第%1题：标记").arg(paper.key[2].number));
    keepPicture(&client.window(), "exam");
}

class Exam : public Journey { };

} // namespace

// The client the exam journey kills: it sits the paper the parent names and runs until killed.
TEST(ExamChild, DISABLED_SitsAPaperAndRunsUntilKilled)
{
    // The child runs only when the parent sets this variable to its app folder. Being disabled, it
    // is skipped in ordinary runs.
    const QString app = qEnvironmentVariable("PEMRA_JOURNEY_APP");
    ASSERT_FALSE(app.isEmpty()) << "started by KilledMidwayContinuesHandsInAndSendsTheWrongOnesToTheNotebook";
    PresenceReceiver presence;
    Client client(app, presence.port());
    ASSERT_NO_FATAL_FAILURE(sitAndAnswer(client, paperToSit()));
    // The condition is never true, so this just waits 12s so that the time used gets written
    // before the signal.
    WaitUntil([] { return false; }, 12s); // the time used is written every few seconds
    // Opening for writing creates the empty "answered" file, which is what the parent polls for.
    QFile done(app + "/answered");
    ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    // Idles until the parent kills it.
    WaitUntil([] { return false; }, 600s);
}

TEST_F(Exam, KilledMidwayContinuesHandsInAndSendsTheWrongOnesToTheNotebook)
{
    const PaperToSit paper = paperToSit();
    DemoSite site;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child's client uses the parent's app folder, so the exam state it leaves behind is there
    // at the parent's next start.
    environment.insert("PEMRA_JOURNEY_APP", appDir());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this same test binary, filtered to the disabled child test.
    child.start(QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=ExamChild.DISABLED_SitsAPaperAndRunsUntilKilled"});
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(appFile("answered")); }, 180s)) << "the child sits the paper";
    child.kill(); // SIGKILL: no chance to write anything more
    child.waitForFinished();

    // The continue box shows up on its own at start, so the trigger lambda does nothing.
    auto client = startClient();
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "msgQuestion", [] {},
        [&](QDialog *box) {
            EXPECT_TRUE(describeDialog(box).contains(paper.name)) << describeDialog(box).toStdString();
            keepPicture(box, "exam-continue");
            clickButton(box, u8("继续上次的模拟考试"));
        },
        30s));
    ASSERT_TRUE(WaitUntil([&] { return cardButton(*client, QStringLiteral("btnHandIn")); }, 60s))
        << "the exam goes on where it was";
    const QString clock = client->find<QLabel>("lblExamClock")->text();
    const QRegularExpressionMatch left =
        QRegularExpression(QStringLiteral("剩余 (\\d+):(\\d\\d):(\\d\\d)")).match(clock);
    ASSERT_TRUE(left.hasMatch()) << clock.toStdString();
    // For example, "剩余 1:59:30" gives 3600 + 3540 + 30 = 7170 seconds.
    const int secondsLeft = left.captured(1).toInt() * 3600 + left.captured(2).toInt() * 60 + left.captured(3).toInt();
    // With 120 minutes, 7200 seconds, the time left must lie between 7020 and 7197. Some seconds
    // must have counted, but only those the killed child ran for.
    EXPECT_LE(secondsLeft, paper.minutes * 60 - 3) << "time used counts: " << clock.toStdString();
    EXPECT_GE(secondsLeft, paper.minutes * 60 - 180) << "only while it ran: " << clock.toStdString();
    const site::ExamQuestion *first = choiceQuestion(paper, 0);
    EXPECT_EQ(cardButton(*client, QStringLiteral("btnCard%1").arg(first->number))->toolTip(),
        u8("第%1题：已作答").arg(first->number));
    EXPECT_EQ(cardButton(*client, QStringLiteral("btnCard%1").arg(paper.key[2].number))->toolTip(),
        u8("第%1题：标记").arg(paper.key[2].number));

    // Only non-Open questions score. The second was answered wrong and the rest unanswered, so
    // every scored question but the first counts as wrong. For example, three choice questions of
    // 2 points plus one open question give possible 6 and wrong 2, so the expected text is "得分：2 /
    // 6", since arg of a double writes 6.0 as 6.
    double possible = 0;
    int wrong = 0;
    for (const site::ExamQuestion &question : paper.key) {
        if (question.kind == site::QuestionKind::Open)
            continue;
        possible += question.points;
        wrong += question.number == first->number ? 0 : 1;
    }
    const QString score = u8("得分：%1 / %2").arg(first->points).arg(possible);
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "dlgExamResult", [&] { press(cardButton(*client, QStringLiteral("btnHandIn"))); },
        [&](QDialog *result) {
            auto *scoreLabel = result->findChild<QLabel *>("lblExamScore");
            // startsWith lets the label carry more text after the score.
            EXPECT_TRUE(scoreLabel->text().startsWith(score)) << scoreLabel->text().toStdString();
            press(result->findChild<QPushButton *>("btnWrongToNotebook"));
            auto *added = result->findChild<QLabel *>("lblWrongAdded");
            // Adding to the notebook finishes later, so the test waits for the "已加入" text before
            // checking the exact count.
            EXPECT_TRUE(WaitUntil([&] { return added->text().startsWith(u8("已加入")); }, 60s))
                << added->text().toStdString();
            EXPECT_EQ(added->text(), u8("已加入 %1 道").arg(wrong));
            keepPicture(result, "exam-result");
            clickButton(result, u8("关闭"));
        },
        60s));
    // Once the exam is handed in the card is gone, so cardButton returns nullptr.
    EXPECT_FALSE(cardButton(*client, QStringLiteral("btnHandIn"))) << "the card goes once the exam is handed in";
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "dlgScores", [&] { press(client->find<QToolButton>("btnScores")); },
        [&](QDialog *scores) {
            auto *attempts = scores->findChild<QTableWidget *>("tblAttempts");
            // A single row, with the paper's name in column 1.
            ASSERT_EQ(attempts->rowCount(), 1) << "the attempt is in the scores";
            EXPECT_EQ(attempts->item(0, 1)->text(), paper.name);
            keepPicture(scores, "exam-scores");
            clickButton(scores, u8("关闭"));
        }));

    ASSERT_NO_FATAL_FAILURE(client->openPage(u8("错题本")));
    auto *cards = client->find<QListView>("lvNotebookCards");
    // The notebook lists one card for each question counted wrong above.
    EXPECT_TRUE(WaitUntil([&] { return cards->model()->rowCount() == wrong; }))
        << "the notebook holds the wrong ones: " << cards->model()->rowCount();
}
