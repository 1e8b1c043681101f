// The question notebook page "错题本" as a person uses it: the kept questions as cards with the
// due count on the tab, finding one by its words and through the search box's "本地" scope, the
// review of the due ones with and without an answer, a practice sheet of the chosen ones with its
// answers, and the notebook moved to a fresh installation and merged without duplicates.
#include "client/core/installation.h"
#include "client/core/notebook/notebook.h"
#include "client/core/notebook/questions.h"
#include "client/gui/pages/reader/addtonotebookdialog.h"
#include "site/movies.h"
#include "swf/pagetext.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/journeys/journey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace journey;
using namespace std::chrono_literals;

namespace {

// Records what keepQuestions wrote straight into the notebook. The test can then compare the
// cards, the reader's page, the search and the printed sheet against the same texts.
struct Kept {
    QStringList questions; // the text of each item, in the order kept
    std::vector<int> pages; // the frame each stands on
    QString answer; // the text of the first item's answer
};

// Reads a whole SWF file and parses it. A file that does not open is recorded as a non-fatal
// failure, and the test goes on with whatever readAll returns.
std::shared_ptr<const swf::Movie> movieOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return std::make_shared<const swf::Movie>(swf::Movie::parse(file.readAll()));
}

// Three questions of the demo paper kept as the reader keeps them (with a margin for their ink),
// the first with its answer.
Kept keepQuestions(const QString &appDir, const DemoPaper &paper)
{
    // Both movies come from the generated demo-site files rather than the installation. The
    // notebook can therefore be filled before any client starts or fetches anything.
    const QString movieFile = DemoSite::generated() + "/swf/" + paper.movie;
    const QString answerFile = DemoSite::generated() + "/swf/" + paper.answer;
    const auto movie = movieOf(movieFile), answers = movieOf(answerFile);
    // The text of every answer-sheet frame is gathered up front, because answerFor is handed all
    // the pages at once to look for a question's number.
    std::vector<std::vector<swf::TextLine>> answerPages;
    for (int frame = 0; frame < answers->frameCount(); ++frame)
        answerPages.push_back(swf::frameText(*answers, frame));

    // The notebook is opened on the portable installation's places. The client started later over
    // appDir() shows these items, which is how the test seeds three cards without going through
    // the window.
    notebook::Notebook book(notebook::Places::ofInstallation(core::Installation::portable(appDir)));
    Kept kept;
    // Frames are scanned until three questions are kept. The inner loop checks the count again
    // because a single frame can hold more than the questions still needed.
    for (int frame = 0; frame < movie->frameCount() && kept.questions.size() < 3; ++frame) {
        for (const notebook::Question &question : notebook::findQuestions(swf::frameText(*movie, frame))) {
            // Only entries of the Question level are kept; entries of any other level, and any
            // question past the third, are skipped.
            if (question.level != notebook::QuestionLevel::Question || kept.questions.size() == 3)
                continue;
            notebook::NewItem item;
            // The question's bounds are widened with the same ink margin the add dialog uses, so
            // the stored rectangle is the one a capture in the reader would store.
            item.question.push_back(
                {movieFile, frame, gui::AddToNotebookDialog::withInkMargin(question.bounds()).toRect(), question.text});
            // Only the first kept question gets an answer and the "粗心" tag. Later, filtering by
            // that tag must leave exactly one card, and the printed sheet must contain this
            // answer's first line.
            if (kept.questions.isEmpty()) {
                const std::optional<notebook::FoundAnswer> found = notebook::answerFor(question.number, answerPages);
                EXPECT_TRUE(found) << "the answer sheet answers question " << question.number.toStdString();
                if (found) {
                    item.answer.push_back(
                        {answerFile, found->page, found->answer.bounds().toRect(), found->answer.text});
                    kept.answer = found->answer.text;
                }
                item.tags = QStringList {u8("粗心")};
            }
            item.paper = paper.name;
            // The added time is in seconds since the epoch. Nothing has been reviewed, and the tab
            // is expected to report all three as due today.
            item.added = QDateTime::currentSecsSinceEpoch();
            book.add(item);
            kept.questions << question.text;
            kept.pages.push_back(frame);
        }
    }
    EXPECT_EQ(kept.questions.size(), 3) << "the demo paper has three questions";
    return kept;
}

// A stretch of a question's first line that no other question of the paper shares.
QString wordsOf(const QString &question)
{
    // Takes the first line, drops its first three characters and keeps the next eight, trimmed.
    // For example, "1. 已知集合A={1,2}" gives "已知集合A={1". A shorter line gives whatever is left after
    // the third character.
    return question.section('\n', 0, 0).mid(3, 8).trimmed();
}

// Runs the program named by PDFTOTEXT on the file, with "-" sending the text to standard output.
// pdftotext ends each page with a form feed, which the test counts to get the number of pages.
QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(PDFTOTEXT, {pdf, "-"});
    // A run that takes longer than 30 s is recorded as a failure, and whatever output was read so
    // far is returned.
    EXPECT_TRUE(text.waitForFinished(30000));
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Closes the information box that tells what happened, with what it said.
QString acknowledged(const std::function<void()> &act)
{
    // The box's text is copied before "确定" is clicked, so the caller can check the message after
    // the box is gone. It stays empty if the box's callback never runs.
    QString said;
    answerDialog("msgInformation", act, [&](QDialog *box) {
        said = static_cast<QMessageBox *>(box)->text();
        clickButton(box, u8("确定"));
    });
    return said;
}

} // namespace

// The fixture adds nothing to Journey. Each test gets a freshly installed folder of its own and
// the statistics receiver.
class NotebookPage : public Journey { };

TEST_F(NotebookPage, FindReviewPrintAndMoveTheKeptQuestions)
{
    const DemoPaper paper = DemoSite::paperWithAnswer();
    // The questions are kept before the client starts, so the due count on the tab and the cards
    // come from items already present at launch.
    const Kept kept = keepQuestions(appDir(), paper);
    ASSERT_EQ(kept.questions.size(), 3);

    DemoSite site;
    auto client = startClient();
    auto *tabs = client->find<QTabWidget>("pcMain");
    // The notebook page is looked up by its tab position, 4, for both its text and its tooltip.
    EXPECT_EQ(tabs->tabText(4), u8("错题本"));
    EXPECT_EQ(tabs->tabToolTip(4), u8("3 道题今日到期")) << "the tab says how many are due";
    client->openPage(u8("错题本"));
    auto *cards = client->find<QListView>("lvNotebookCards");
    auto *state = client->find<QLabel>("lblNotebookState");
    ASSERT_TRUE(cards->isVisible());
    EXPECT_EQ(cards->model()->rowCount(), 3);
    // The state line gives the total, the number shown after filtering, and the number due today.
    EXPECT_EQ(state->text(), u8("共 3 道题，显示 3 道，3 道今日到期"));
    // The third kept question was added last, and the newest card comes first, so it must be row
    // 0.
    EXPECT_TRUE(cards->model()->index(0, 0).data().toString().contains(wordsOf(kept.questions[2])))
        << "the newest first";
    keepPicture(&client->window(), "notebook");

    // Its words find a question, in the page and through the search box.
    auto *find = client->find<QLineEdit>("edtNotebookFind");
    // Typing filters the cards as the text changes. Clearing the box brings back all three.
    type(find, wordsOf(kept.questions[1]));
    EXPECT_EQ(cards->model()->rowCount(), 1);
    find->clear();
    EXPECT_EQ(cards->model()->rowCount(), 3);
    auto *tag = client->find<QComboBox>("cbNotebookTag");
    tag->setCurrentIndex(tag->findText(u8("粗心")));
    // setCurrentIndex does not emit activated, which Qt emits only for a user's choice. The signal
    // is emitted by hand so that the page filters as it would for a click.
    emit tag->activated(tag->currentIndex());
    EXPECT_EQ(cards->model()->rowCount(), 1) << "the reason ticked when it was kept";
    // Index 0 is taken as the unfiltered entry, and the later steps expect all three cards again.
    tag->setCurrentIndex(0);
    emit tag->activated(0);

    auto *scope = client->find<QComboBox>("cbSearchScope");
    // With the scope box focused, Key_Down moves its choice one entry down from the default. The
    // search typed next uses that scope.
    scope->setFocus();
    QTest::keyClick(scope, Qt::Key_Down);
    type(client->find<QLineEdit>("beSreach"), wordsOf(kept.questions[2]));
    auto *results = client->find<QTreeView>("tlSearchResults");
    // The search results are waited on for up to a minute before the notebook row must appear.
    ASSERT_TRUE(WaitUntil([&] { return rowShowing(results, paper.name).isValid(); }, 60000ms))
        << "the notebook joins the local search";
    EXPECT_EQ(shownText(results, rowShowing(results, paper.name), u8("类型")), u8("错题本"));
    // The double click switches to the notebook page with the matching card current. The question
    // searched for is the newest, hence row 0, with all three cards still listed.
    ASSERT_NO_FATAL_FAILURE(doubleClick(results, rowShowing(results, paper.name)));
    ASSERT_TRUE(cards->isVisible()) << "the notebook page shows the question found";
    EXPECT_EQ(cards->currentIndex().row(), 0);
    EXPECT_EQ(cards->model()->rowCount(), 3);

    // A double click opens the question's paper in the reader, at its page, under its name.
    ASSERT_NO_FATAL_FAILURE(doubleClick(cards, cards->currentIndex()));
    auto *player = client->find<swf::PlayerWidget>("FlashShiTi");
    // section('/', -3, -2) on a path like ".../notebook/movies/paper.swf" yields
    // "notebook/movies". A player still showing the copy under swf/ therefore does not end the
    // wait.
    ASSERT_TRUE(WaitUntil([&] {
        return player->isVisible() && player->document()
            && player->document()->path().section('/', -3, -2) == u8("notebook/movies");
    })) << "the paper is read in the background, then shown";
    // Kept.pages counts frames from 0, while the player numbers pages from 1, hence the +1.
    EXPECT_EQ(player->page(), kept.pages[2] + 1);
    EXPECT_EQ(player->document()->path().section('/', -3, -2), u8("notebook/movies")) << "the notebook's own copy";
    EXPECT_FALSE(player->findBarOpen());
    client->openPage(u8("错题本"));

    // The review: the first question shows its answer, the others say they have none.
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "dlgReview", [&] { press(client->find<QPushButton>("btnReview")); },
        [&](QDialog *review) {
            auto *answer = review->findChild<QLabel *>("lblReviewAnswer");
            auto *good = review->findChild<QPushButton *>("btnRate3");
            // The three due cards come one after another. Space reveals the answer, and the rating
            // buttons are expected only after that.
            for (int n = 0; n < 3; ++n) {
                EXPECT_FALSE(review->findChild<QLabel *>("lblReviewQuestion")->pixmap().isNull());
                EXPECT_FALSE(good->isVisible()) << "rated only once the answer is shown";
                QTest::keyClick(review, Qt::Key_Space);
                ASSERT_TRUE(good->isVisible());
                EXPECT_TRUE(good->text().contains(u8("良好"))) << good->text().toStdString();
                EXPECT_TRUE(good->text().contains(u8("天"))) << "the interval it gives";
                // A shown answer is a picture. Without one, the label must hold the no-answer
                // sentence; only the first card was kept with an answer.
                const bool answered = !answer->pixmap().isNull();
                EXPECT_TRUE(answered || answer->text() == u8("这道题没有答案。"));
                if (n == 0)
                    keepPicture(review, "notebook-review");
                // The first two cards are rated with 3 and the last with 1. Whatever the rating,
                // each card must end up with one entry in the review log.
                QTest::keyClick(review, n == 2 ? Qt::Key_1 : Qt::Key_3);
            }
            EXPECT_EQ(review->findChild<QLabel *>("lblReviewProgress")->text(), u8("今日复习完成"));
            press(review->findChild<QPushButton *>("btnCloseReview"));
        }));
    // Once all three are reviewed, none is due today: the button's count drops to 0 and the tab
    // loses its tooltip.
    EXPECT_EQ(client->find<QPushButton>("btnReview")->text(), u8("今日复习 (0)"));
    EXPECT_EQ(tabs->tabToolTip(4), QString());
    // A second Notebook over the same places reads what the client wrote during the review.
    notebook::Notebook reviewed(notebook::Places::ofInstallation(core::Installation::portable(appDir())));
    for (const notebook::Item &item : reviewed.items())
        EXPECT_EQ(reviewed.reviewLog(item.id).size(), 1u);

    // A practice sheet of the first two, with the answers at the end.
    cards->selectionModel()->select(cards->model()->index(1, 0), QItemSelectionModel::Select);
    cards->selectionModel()->select(cards->model()->index(2, 0), QItemSelectionModel::Select);
    const QString sheet = appFile(u8("期中复习.pdf"));
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "dlgPracticeSheet", [&] { press(client->find<QPushButton>("btnMakeSheet")); },
        [&](QDialog *dialog) {
            auto *title = dialog->findChild<QLineEdit *>("edtSheetTitle");
            // The default title is selected so that the typed title replaces it.
            title->selectAll();
            type(title, u8("期中复习"));
            dialog->findChild<QCheckBox *>("chkSheetAnswers")->setChecked(true);
            // The save dialog opens from inside the sheet dialog and is answered there. The sheet
            // is saved before the wait for "已保存" begins.
            ASSERT_NO_FATAL_FAILURE(answerDialog(
                "dlgSaveSheet", [&] { press(dialog->findChild<QPushButton *>("btnSaveSheet")); },
                [&](QDialog *files) { chooseInFileDialog(files, sheet); }));
            auto *done = dialog->findChild<QLabel *>("lblSheetState");
            ASSERT_TRUE(WaitUntil([&] { return done->text().contains(u8("已保存")); }, 60000ms))
                << done->text().toStdString();
            ASSERT_NO_FATAL_FAILURE(answerDialog(
                "dlgSheetPreview", [&] { press(dialog->findChild<QPushButton *>("btnPrintSheet")); },
                [&](QDialog *preview) {
                    EXPECT_EQ(preview->findChild<QPrintPreviewWidget *>()->pageCount(), 2)
                        << "the questions, then the answers on a page of their own";
                    keepPicture(preview, "notebook-sheet-preview");
                    preview->reject();
                },
                60s));
            dialog->reject();
        }));
    // The text is read from the file the save dialog was given inside the installation folder.
    const QString text = pdfText(sheet);
    EXPECT_TRUE(text.contains(u8("期中复习")));
    EXPECT_TRUE(text.contains(wordsOf(kept.questions[0])));
    EXPECT_TRUE(text.contains(wordsOf(kept.questions[1])));
    EXPECT_FALSE(text.contains(wordsOf(kept.questions[2]))) << "only the questions chosen";
    EXPECT_TRUE(text.contains(u8("答案")));
    // pdftotext ends each page with a form feed, so two form feeds mean two pages.
    EXPECT_EQ(text.count('\f'), 2) << "two pages";
    // Only the first six characters of the answer's first line are looked for in the sheet's text.
    EXPECT_TRUE(text.contains(kept.answer.section('\n', 0, 0).left(6))) << "the first question's answer";

    // Moved to a fresh installation, and merged once only.
    const QString moved = appFile(u8("错题本.pmnb"));
    // The export runs inside acknowledged, so the information box that follows the file dialog is
    // closed and its text returned for the check.
    EXPECT_TRUE(acknowledged([&] {
        ASSERT_NO_FATAL_FAILURE(answerDialog(
            "dlgExportNotebook", [&] { press(client->find<QPushButton>("btnExportNotebook")); },
            [&](QDialog *files) { chooseInFileDialog(files, moved); }));
    }).contains(u8("3 道题已导出")));
    // The first client is destroyed before another one is built on a different folder.
    client.reset();

    QTemporaryDir fresh;
    DemoSite::install(fresh.path());
    // A second client over a fresh installation stands for another computer, and reports to the
    // same statistics receiver.
    Client other(fresh.path(), presence.port());
    other.openPage(u8("错题本"));
    auto *otherCards = other.find<QListView>("lvNotebookCards");
    EXPECT_EQ(otherCards->model()->rowCount(), 0);
    EXPECT_TRUE(other.find<QLabel>("lblNotebookState")->text().startsWith(u8("错题本还是空的")));
    auto import = [&](const QString &file) {
        return acknowledged([&] {
            ASSERT_NO_FATAL_FAILURE(answerDialog(
                "dlgImportNotebook", [&] { press(other.find<QPushButton>("btnImportNotebook")); },
                [&](QDialog *files) { chooseInFileDialog(files, file); }));
        });
    };
    // A file that is no notebook is refused, and nothing changes.
    EXPECT_TRUE(import(sheet).startsWith(u8("这个文件不是错题本，或者已经损坏，没有导入任何内容。")));
    EXPECT_EQ(otherCards->model()->rowCount(), 0);
    EXPECT_EQ(import(moved), u8("导入了 3 道题。"));
    EXPECT_EQ(otherCards->model()->rowCount(), 3);
    // A second import of the same file adds nothing: all three are reported as already present.
    EXPECT_EQ(import(moved), u8("导入了 0 道题；3 道题错题本里已经有了，没有重复导入。"));
    EXPECT_EQ(otherCards->model()->rowCount(), 3);
    keepPicture(&other.window(), "notebook-imported");

    // The Delete key asks first, and "否" keeps the card.
    QTest::mouseClick(
        otherCards->viewport(), Qt::LeftButton, {}, otherCards->visualRect(otherCards->model()->index(0, 0)).center());
    // Presses Delete on the card list, checks the confirmation text, and answers the box with the
    // given button.
    auto deleteKey = [&](const QString &answer) {
        ASSERT_NO_FATAL_FAILURE(answerDialog(
            "msgQuestion", [&] { QTest::keyClick(otherCards, Qt::Key_Delete); },
            [&](QDialog *box) {
                EXPECT_EQ(static_cast<QMessageBox *>(box)->text(), u8("确定要从错题本删除这道题吗？"));
                clickButton(box, answer);
            }));
    };
    deleteKey(u8("否"));
    EXPECT_EQ(otherCards->model()->rowCount(), 3);
    deleteKey(u8("是"));
    EXPECT_EQ(otherCards->model()->rowCount(), 2);
    EXPECT_EQ(other.find<QLabel>("lblNotebookState")->text(), u8("共 2 道题，显示 2 道，0 道今日到期"))
        << "reviewed before the export: none is due";
}

namespace {

// A notebook export of many questions whose papers are large (each with a photograph of noise,
// which no compression shrinks), made as another computer would make it.
QString largeExport(const QString &folder, int papers)
{
    // The places are a database file and a folder inside the caller's folder. The export therefore
    // comes from a notebook other than the installation's.
    const notebook::Places places {folder + "/notebook.db", folder + "/notebook/"};
    {
        notebook::Notebook book(places);
        for (int n = 0; n < papers; ++n) {
            // Each paper gets a 1600×1600 RGB32 image, 1600·1600·4 = 10,240,000 bytes of pixels.
            // Noise barely compresses, so 32 papers push the export past the 32 MiB checked below.
            QImage noise(1600, 1600, QImage::Format_RGB32);
            for (int y = 0; y < noise.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x)
                    line[x] = QRgb(std::uint32_t(x * 2654435761u ^ y * 40503u ^ n * 97u) * 2246822519u);
            }
            site::MoviePage page {
                u8("第%1套模拟卷").arg(n + 1), {u8("%1．已知函数的定义域是全体实数，求最小值。").arg(n + 1)}};
            page.withFigure = true;
            const QString movie = folder + QStringLiteral("/paper%1.swf").arg(n);
            QFile file(movie);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // pagesMovie turns the page and image into movie bytes, which are written to the file
            // as they are.
            const std::string bytes = site::pagesMovie({page}, noise);
            file.write(bytes.data(), qint64(bytes.size()));
            file.close();
            notebook::NewItem item;
            // Each item keeps a fixed rectangle on frame 0, with the page's first line as its
            // text.
            item.question.push_back({movie, 0, QRect(600, 1200, 9000, 800), page.lines.front()});
            item.paper = u8("第%1套模拟卷").arg(n + 1);
            book.add(item);
        }
    }
    const QString exported = folder + u8("/大错题本.pmnb");
    notebook::Notebook::exportTo(places, exported);
    return exported;
}

} // namespace

// A large export is imported in the background: the window answers all along, the progress window
// can stop it, and a stopped import leaves the notebook as it was.
TEST_F(NotebookPage, ALargeImportLeavesTheWindowAnsweringAndCanBeStopped)
{
    QTemporaryDir elsewhere;
    const int papers = 32;
    const QString exported = largeExport(elsewhere.path(), papers);
    // 32 << 20 is 33,554,432 bytes, 32 MiB. A smaller export would not give the import enough to
    // do for the checks below.
    ASSERT_GT(QFileInfo(exported).size(), 32 << 20);

    auto client = startClient();
    client->openPage(u8("错题本"));
    auto *cards = client->find<QListView>("lvNotebookCards");
    ASSERT_EQ(cards->model()->rowCount(), 0);
    // The 5 ms timer can only tick while the event loop runs, so its count measures how long the
    // window went on answering.
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    ticking.start(5);

    // Stopped at once: nothing comes in.
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "dlgJobProgress",
        [&] {
            // The file choice is made inside the action that the outer answerDialog waits on. The
            // progress window is then cancelled as soon as it shows.
            answerDialog(
                "dlgImportNotebook", [&] { press(client->find<QPushButton>("btnImportNotebook")); },
                [&](QDialog *files) { chooseInFileDialog(files, exported); });
        },
        [&](QDialog *progress) { clickButton(progress, u8("取消")); }));
    // A short wait lets the cancelled import wind down before anything is counted.
    QTest::qWait(200);
    EXPECT_EQ(cards->model()->rowCount(), 0) << "a stopped import leaves nothing";
    // A fresh Notebook over the installation's places must count zero as well, so nothing reached
    // the stored notebook either.
    EXPECT_EQ(notebook::Notebook(notebook::Places::ofInstallation(core::Installation::portable(appDir()))).count(), 0);

    // Let run: the window keeps answering until the questions are in.
    QPointer<QDialog> progress;
    ticks = 0;
    const QString said = acknowledged([&] {
        answerDialog(
            "dlgImportNotebook", [&] { press(client->find<QPushButton>("btnImportNotebook")); },
            [&](QDialog *files) { chooseInFileDialog(files, exported); });
        // The progress window is looked up by name right after the file choice, while the import
        // is still running.
        progress = client->window().findChild<QDialog *>("dlgJobProgress");
        EXPECT_TRUE(progress) << "the import shows its progress";
        if (progress)
            keepPicture(progress, "notebook-import-progress");
    });
    EXPECT_EQ(said, u8("导入了 %1 道题。").arg(papers));
    // More than 20 ticks of a 5 ms timer means the event loop ran for at least about 100 ms during
    // the import.
    EXPECT_GT(ticks, 20) << "the window's timers ran while the import went on";
    EXPECT_FALSE(progress) << "the progress window goes when the import ends";
    EXPECT_EQ(cards->model()->rowCount(), papers);
}
