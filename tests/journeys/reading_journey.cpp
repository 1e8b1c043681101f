// Reading a paper as a person does: the read icon, the waiting movie while it arrives, its pages,
// finding a word, full screen and back, its answer sheet, the read list; the reading bar, the
// paper and its answer sheet exported to one PDF, the print preview; and a reading file that is
// not a movie.
#include "client/core/installation.h"
#include "client/core/notebook/notebook.h"
#include "common/files.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/journeys/journey.h"
#include "tests/support/testpaths.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace journey;
using namespace std::chrono_literals;

namespace {

// This is the rate given to DemoSite in the first test. There the waiting movie and the fetch
// strip must still show right after the paper is opened; the other tests give 0.
constexpr int kSlowRateKb = 24;

// A paper of the demo site that has a reading movie and an answer sheet.
bool plays(swf::PlayerWidget *player, const QString &fileName)
{
    return player->document() && QFileInfo(player->document()->path()).fileName() == fileName;
}

// Runs the program named by PDFINFO and waits for it with no time limit. The page count is read
// from the number after "Pages:", and -1 is returned when no such line appears.
int pdfPages(const QString &pdf)
{
    QProcess info;
    info.start(PDFINFO, {pdf});
    info.waitForFinished(-1);
    const auto match = QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(info.readAllStandardOutput());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// The fixture adds nothing to Journey. The two fixtures below only group tests under their own
// names.
class Reading : public Journey { };

class ReadingRecognized : public Reading { };
// This test fixture is distinct from notebook::Notebook, which the test inside it names in full.
class Notebook : public Reading { };

TEST_F(Reading, FetchReadFindFullScreenAnswerAndReadList)
{
    const DemoPaper paper = DemoSite::paperWithAnswer();
    DemoSite site(kSlowRateKb);
    auto client = startClient();
    auto *player = client->find<swf::PlayerWidget>("FlashShiTi");
    ASSERT_NO_FATAL_FAILURE(openFromCatalog(*client, paper.name, u8("阅读")));

    // The check is made right after opening, with no wait, so the paper's fetch must still be
    // under way.
    EXPECT_TRUE(plays(player, "main.swf")) << "the waiting movie plays while the paper arrives";
    EXPECT_TRUE(client->find<QProgressBar>("pgDownSwf")->isVisible()) << "the strip shows the fetch";
    // The paper may take up to a minute to arrive before its movie must be playing.
    ASSERT_TRUE(WaitUntil([&] { return plays(player, paper.movie); }, 60000ms)) << "the paper plays once fetched";
    EXPECT_TRUE(QFile::exists(appFile("swf/" + paper.movie)));
    EXPECT_GT(pixelsUnlike(player, Qt::white), 2000) << "page 1 is drawn, not blank";
    keepPicture(&client->window(), "reader");

    // The player is given focus so that the keys below reach it.
    player->setFocus();
    ASSERT_GT(player->pageCount(), 1);
    // Pages count from 1: PageDown moves from 1 to 2, and Home goes back to 1.
    QTest::keyClick(player, Qt::Key_PageDown);
    EXPECT_EQ(player->page(), 2);
    QTest::keyClick(player, Qt::Key_Home);
    EXPECT_EQ(player->page(), 1);

    QTest::keyClick(player, Qt::Key_F, Qt::ControlModifier);
    // The find bar's box is taken as the player's QLineEdit child.
    auto *findBox = player->findChild<QLineEdit *>();
    ASSERT_TRUE(findBox && findBox->isVisible()) << "Ctrl+F opens the find bar";
    type(findBox, paper.name);
    EXPECT_TRUE(WaitUntil([&] { return !player->currentMatchRect().isEmpty(); }))
        << "the paper's name is found on its page and highlighted where it is drawn";
    // A label beginning "1 / " means the first of the matches is the one shown.
    EXPECT_TRUE(player->findChild<QLabel *>()->text().startsWith("1 / "));

    // The name found is dragged over, copied with Ctrl+C, and again from the right-button menu.
    const QRectF found = player->currentMatchRect();
    // The drag runs along the match's vertical middle, from 2 px inside its left edge to 2 px
    // inside its right. The selection therefore covers just the name.
    const int middle = int(found.center().y());
    QTest::mousePress(player, Qt::LeftButton, {}, QPoint(int(found.left()) + 2, middle));
    QTest::mouseMove(player, QPoint(int(found.right()) - 2, middle));
    QTest::mouseRelease(player, Qt::LeftButton, {}, QPoint(int(found.right()) - 2, middle));
    EXPECT_FALSE(player->selectionRects().empty()) << "the selection is drawn";
    // The clipboard is emptied before each copy, so each check sees only the copy just made.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(player, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), paper.name) << "Ctrl+C copies the name dragged over";
    QGuiApplication::clipboard()->clear();
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(player, found.center().toPoint(), u8("复制")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), paper.name) << "so does the menu's 复制";

    QTest::keyClick(findBox, Qt::Key_Escape);
    EXPECT_FALSE(findBox->isVisible()) << "Esc closes the find bar";

    QWidget &window = client->window();
    // The main window is maximized first, so the return from full screen can be checked to leave
    // it maximized.
    QTest::mouseClick(client->find<QWidget>("btnMMax"), Qt::LeftButton);
    ASSERT_TRUE(window.isMaximized());
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(player, player->rect().center(), u8("全屏模式")));
    EXPECT_TRUE(WaitUntil([&] { return player->window() != &window; })) << "the reader fills the screen";
    // The selection must still exist after the move to full screen before its place is checked.
    ASSERT_FALSE(player->selectionRects().empty());
    EXPECT_TRUE(QRectF(player->rect()).contains(player->selectionRects().front()))
        << "the selection is drawn where the name stands in full screen too";
    keepPicture(player->window(), "reader-fullscreen");
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(player, player->rect().center(), u8("普通模式")));
    EXPECT_TRUE(WaitUntil([&] { return player->window() == &window; })) << "普通模式 brings it back";
    EXPECT_TRUE(window.isMaximized()) << "the main window keeps its own state";
    // Full screen is entered again, this time to be left with Esc rather than the menu.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(player, player->rect().center(), u8("全屏模式")));
    EXPECT_TRUE(WaitUntil([&] { return player->window() != &window; }));
    // Through the window system, as a keyboard sends it: the full-screen window that receives
    // the key is gone once the reader is back in its page, while the key is still delivered.
    QTest::keyClick(player->window()->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return player->window() == &window; })) << "Esc brings it back";

    // The answer sheet is opened from the same catalog row with the "答案" action.
    ASSERT_NO_FATAL_FAILURE(openFromCatalog(*client, paper.name, u8("答案")));
    EXPECT_TRUE(WaitUntil([&] { return plays(player, paper.answer); }, 60000ms)) << "the answer sheet plays";

    ASSERT_NO_FATAL_FAILURE(client->openPage(u8("下载中心")));
    auto *navigation = client->find<QTreeView>("tlDownLeft");
    // Choosing "已阅读" in the navigation tree shows the read list. The name is then looked for in
    // its column 1.
    ASSERT_NO_FATAL_FAILURE(click(navigation, rowShowing(navigation, u8("已阅读"))));
    QTreeView *readList = shownTaskList(*client, u8("已阅读"));
    EXPECT_TRUE(rowShowing(readList, paper.name, 1).isValid()) << "the paper is in the read list";
}

// A teacher turns and zooms a paper with the reading bar, exports it with its answer sheet to one
// PDF that shows page for page what the reader shows, and looks at the print preview.
TEST_F(Reading, TheReadingBarAPdfWithTheAnswerSheetAndThePrintPreview)
{
    const DemoPaper paper = DemoSite::paperWithAnswer();
    DemoSite site(0);
    auto client = startClient();
    auto *player = client->find<swf::PlayerWidget>("FlashShiTi");
    // The answer sheet is opened first so that it is on disk, and its page count known, before the
    // paper is exported.
    ASSERT_NO_FATAL_FAILURE(openFromCatalog(*client, paper.name, u8("答案")));
    ASSERT_TRUE(WaitUntil([&] { return plays(player, paper.answer); }, 60000ms)) << "the answer sheet is on disk";
    const int answerPages = player->pageCount();
    ASSERT_NO_FATAL_FAILURE(openFromCatalog(*client, paper.name, u8("阅读")));
    ASSERT_TRUE(WaitUntil([&] { return plays(player, paper.movie); }, 60000ms));
    const int paperPages = player->pageCount();
    ASSERT_GT(paperPages, 1);

    auto *bar = client->find<QWidget>("pnlReadingBar");
    EXPECT_TRUE(bar->isVisible()) << "the reading bar stands above the paper";
    press(client->find<QToolButton>("btnNextPage"));
    EXPECT_EQ(player->page(), 2);
    auto *pageNo = client->find<QLineEdit>("edtPageNo");
    // The box is clicked and its page number selected with Ctrl+A, so that the typed number
    // replaces it.
    press(pageNo);
    QTest::keyClick(pageNo, Qt::Key_A, Qt::ControlModifier);
    type(pageNo, QString::number(paperPages));
    QTest::keyClick(pageNo, Qt::Key_Return);
    EXPECT_EQ(player->page(), paperPages) << "the page typed into the bar";
    // Home returns to page 1 before the zoom buttons are tried and the picture is kept.
    QTest::keyClick(player, Qt::Key_Home);
    press(client->find<QToolButton>("btnFitWidth"));
    EXPECT_EQ(player->zoom(), swf::PlayerWidget::Zoom::FitWidth);
    keepPicture(&client->window(), "reader-bar");
    press(client->find<QToolButton>("btnFitPage"));

    const QString pdf = appFile("exported/" + paper.name + ".pdf");
    // The folder must exist before the export; the dialog is given a path inside it.
    ASSERT_TRUE(QDir().mkpath(appFile("exported")));
    bool answerOffered = false;
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "dlgExportPdf", [player] { chooseFromMenuAt(player, player->rect().center(), u8("导出PDF")); },
        [&answerOffered, pdf](QDialog *dialog) {
            auto *withAnswer = dialog->findChild<QCheckBox *>("chkWithAnswer");
            // The checkbox's state is read as the dialog opens, before anything in the dialog is
            // changed.
            answerOffered = withAnswer->isEnabled() && withAnswer->isChecked();
            auto *file = dialog->findChild<QLineEdit *>("edtPdfFile");
            press(file);
            QTest::keyClick(file, Qt::Key_A, Qt::ControlModifier);
            type(file, pdf);
            keepPicture(dialog, "reader-export");
            ASSERT_NO_FATAL_FAILURE(clickButton(dialog, u8("导出(&E)")));
        }));
    // The reader says where the file went once it is written; its progress window stands meanwhile.
    auto *done = qobject_cast<QMessageBox *>(dialogOpened("msgInformation", 120s));
    ASSERT_NE(done, nullptr);
    const QString told = done->text();
    // The text and the Ok caption are read before Ok is pressed, so they can be checked after the
    // box is closed.
    const QString okCaption = done->button(QMessageBox::Ok)->text();
    press(done->button(QMessageBox::Ok));
    EXPECT_TRUE(answerOffered) << "含答案 is offered and ticked once the answer sheet is on disk";
    EXPECT_TRUE(told.contains(u8("试题已导出"))) << told.toStdString();
    EXPECT_EQ(okCaption, u8("确定")) << "the box's button speaks the client's language";
    // pdfPages gives -1 when the page count cannot be read, so a failed run can never equal the
    // sum of the pages.
    EXPECT_EQ(pdfPages(pdf), paperPages + answerPages) << "the paper's pages, then the answer sheet's";

    // Without a printer the reader offers the preview beside the PDF; with one it previews at once.
    int previewed = -1;
    // Records the preview's page count, keeps a picture, and closes the preview.
    const auto preview = [&previewed](QDialog *dialog) {
        previewed = dialog->findChild<QPrintPreviewWidget *>()->pageCount();
        keepPicture(dialog, "reader-print-preview");
        dialog->reject();
    };
    const auto pressCtrlP = [player] {
        player->setFocus();
        QTest::keyClick(player, Qt::Key_P, Qt::ControlModifier);
    };
    // Whether the system lists any printer decides the path. With none, the "msgNoPrinter" box's
    // "打印预览" button opens the preview; with one, Ctrl+P opens it directly.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        answerDialog("msgNoPrinter", pressCtrlP, [&preview](QDialog *offer) {
            answerDialog(
                "dlgPrintPreview", [offer] { clickButton(offer, u8("打印预览")); }, preview);
        });
    } else {
        answerDialog("dlgPrintPreview", pressCtrlP, preview);
    }
    // The preview holds the paper's pages only, not the answer sheet's.
    EXPECT_EQ(previewed, paperPages) << "every page of the paper in the preview";
}

TEST_F(Reading, AReadingFileThatIsNotAMovieShowsTheFallbackAndKeepsNothing)
{
    const DemoPaper paper = DemoSite::paperWithAnswer();
    QTemporaryDir folder;
    // A copy of the demo site is made under the temporary folder. There the paper's movie is
    // replaced by 4096 copies of one byte, which is no SWF.
    const QString root = DemoSite::variant(folder);
    DemoSite::replaceFile(root, "swf/" + paper.movie, std::string(4096, '\x5a'));
    DemoSite site(root, 0);
    auto client = startClient();
    auto *player = client->find<swf::PlayerWidget>("FlashShiTi");
    ASSERT_NO_FATAL_FAILURE(openFromCatalog(*client, paper.name, u8("阅读")));
    EXPECT_TRUE(WaitUntil([&] { return plays(player, "sorry.swf"); })) << "the fallback movie says it failed";
    // The failed download must not be left under swf/.
    EXPECT_FALSE(QFile::exists(appFile("swf/" + paper.movie))) << "nothing is kept";
    // The requests made so far for the movie's path are counted. A second open must raise the
    // count, showing that the reader asks the site again.
    const std::size_t fetches = site.count(("/swf/" + paper.movie).toStdString());
    ASSERT_NO_FATAL_FAILURE(openFromCatalog(*client, paper.name, u8("阅读")));
    EXPECT_TRUE(WaitUntil([&] { return site.count(("/swf/" + paper.movie).toStdString()) > fetches; }))
        << "opening it again asks the site again";
}

// A paper made by a converter that gave some glyphs no real code: "component" is drawn with such
// glyphs, so only their recognized shapes let find see it.
TEST_F(ReadingRecognized, FindsAWordDrawnWithGlyphsTheFontsDoNotName)
{
    const DemoPaper paper = DemoSite::paperWithAnswer();
    // A document from the shared test data is put in the place of the paper's movie, so the reader
    // opens it under the paper's name.
    const auto document = files::readFile(testpaths::testDataDir() + "/swf/documents/tourismnz2008_20.swf");
    ASSERT_TRUE(document) << "the shared document pages are missing";
    QTemporaryDir folder;
    const QString root = DemoSite::variant(folder);
    DemoSite::replaceFile(root, "swf/" + paper.movie, *document);
    DemoSite site(root, 0);
    auto client = startClient();
    auto *player = client->find<swf::PlayerWidget>("FlashShiTi");
    ASSERT_NO_FATAL_FAILURE(openFromCatalog(*client, paper.name, u8("阅读")));
    ASSERT_TRUE(WaitUntil([&] { return plays(player, paper.movie); }, 60000ms));

    player->setFocus();
    QTest::keyClick(player, Qt::Key_F, Qt::ControlModifier);
    auto *findBox = player->findChild<QLineEdit *>();
    type(findBox, "component");
    // The match is allowed up to two minutes, since the word is found only once the page's glyph
    // shapes are recognized.
    EXPECT_TRUE(WaitUntil([&] { return !player->currentMatchRect().isEmpty(); }, 120000ms))
        << "the word is found once the page's glyphs are recognized: "
        << player->findChild<QLabel *>()->text().toStdString();
    const QRectF highlight = player->currentMatchRect();
    EXPECT_FALSE(highlight.isEmpty());
    // A highlight inside the player's rectangle is on the page shown, not off screen.
    EXPECT_TRUE(QRectF(player->rect()).contains(highlight)) << "highlighted where it is drawn, on the page shown";
    keepPicture(&client->window(), "reader-find");
}

// A question of the paper shown goes into the notebook: "框选题目" offers the question under the
// pointer, a click takes it, and "加入错题本" keeps it with the reason ticked.
// A student takes question 1 into the notebook with its answer, found in the paper's answer sheet
// that the reader fetches meanwhile; for question 2 picks another answer's box on the answer sheet
// by hand, then declines the answer and keeps the question alone.
TEST_F(Notebook, CaptureAQuestionWithItsAnswerFromThePaperShown)
{
    const DemoPaper paper = DemoSite::paperWithAnswer();
    DemoSite site;
    auto client = startClient();
    auto *player = client->find<swf::PlayerWidget>("FlashShiTi");
    ASSERT_NO_FATAL_FAILURE(openFromCatalog(*client, paper.name, u8("阅读")));
    ASSERT_TRUE(WaitUntil([&] { return plays(player, paper.movie); }, 60000ms));
    // The answer sheet must be absent here, so that the dialog is seen to fetch it while the
    // question is being added.
    ASSERT_FALSE(QFile::exists(appFile("swf/" + paper.answer))) << "the answer sheet is not on disk yet";

    // Where question 1 stands: found as a person would find it, with the find bar.
    QString stem;
    // Page 0's lines are scanned for one that starts "1." or with the full-width "1．", and the
    // last such line wins. Its first eight characters become the stem, e.g. "1．已知函数f(x)" gives
    // "1．已知函数f(".
    for (const swf::TextLine &line : player->document()->pageText(0)) {
        if (line.text.startsWith(QStringLiteral("1.")) || line.text.startsWith(QStringLiteral("1．")))
            stem = line.text.left(8);
    }
    ASSERT_FALSE(stem.isEmpty()) << "the paper's first page has a question 1";
    QTest::keyClick(player, Qt::Key_F, Qt::ControlModifier);
    type(player->findChild<QLineEdit *>(), stem);
    ASSERT_TRUE(WaitUntil([&] { return !player->currentMatchRect().isEmpty(); }));
    // The match's centre is the point the pointer will rest on and click.
    const QPoint onQuestion = player->currentMatchRect().center().toPoint();

    press(client->find<QToolButton>("btnCapture"));
    ASSERT_TRUE(player->picking()) << "框选题目 starts capturing";
    QTest::mouseMove(player, onQuestion);
    // The offered rectangle appears once the pointer has moved there, so it is waited on.
    EXPECT_TRUE(WaitUntil([&] { return player->offeredRect().contains(onQuestion); }))
        << "the question under the pointer is offered";
    keepPicture(&client->window(), "notebook-capture");
    QString subject;
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "dlgAddToNotebook", [&] { QTest::mouseClick(player, Qt::LeftButton, {}, onQuestion); },
        [&](QDialog *dialog) {
            EXPECT_TRUE(dialog->findChild<QPlainTextEdit *>("edtQuestionText")->toPlainText().startsWith(stem));
            auto *answerText = dialog->findChild<QPlainTextEdit *>("edtAnswerText");
            auto *answerPicture = dialog->findChild<QLabel *>("lblAnswerPicture");
            // The answer text box shows once the answer sheet, fetched meanwhile, has been
            // searched; this may take up to a minute.
            EXPECT_TRUE(WaitUntil([&] { return answerText->isVisible(); }, 60000ms))
                << "the answer is found in the answer sheet: "
                << dialog->findChild<QLabel *>("lblAnswerState")->text().toStdString();
            EXPECT_TRUE(answerText->toPlainText().startsWith(QStringLiteral("1. ")))
                << answerText->toPlainText().toStdString();
            EXPECT_TRUE(answerText->toPlainText().contains(u8("【答案】")));
            EXPECT_TRUE(answerPicture->isVisible() && pixelsUnlike(answerPicture, Qt::white) > 200)
                << "the answer is drawn";
            EXPECT_TRUE(dialog->findChild<QCheckBox *>("chkWithAnswer")->isChecked()) << "kept unless declined";
            subject = dialog->findChild<QLineEdit *>("edtSubject")->text();
            // The reasons are found among all the dialog's checkboxes by their text, and only "粗心"
            // is ticked.
            for (QCheckBox *reason : dialog->findChildren<QCheckBox *>()) {
                if (reason->text() == u8("粗心"))
                    reason->setChecked(true);
            }
            keepPicture(dialog, "notebook-add");
            press(dialog->findChild<QPushButton *>("btnAddToNotebook"));
        }));
    auto *note = client->find<QLabel>("lblReadingNote");
    // Right after the dialog closes, the note must say the question is being added. The wait that
    // follows lasts until the note says it is done.
    EXPECT_EQ(note->text(), u8("正在加入错题本…")) << "the paper is copied into the notebook in the background";
    EXPECT_TRUE(WaitUntil([&] { return note->text() == u8("已加入错题本"); })) << note->text().toStdString();
    EXPECT_FALSE(player->picking()) << "taking a question ends capturing";
    EXPECT_TRUE(QFile::exists(appFile("swf/" + paper.answer))) << "the answer sheet was fetched into swf/";
    // The subject must begin with one of these categories, and it must equal the kept item's
    // category checked below.
    EXPECT_TRUE(subject.startsWith(u8("高考/")) || subject.startsWith(u8("中考/")) || subject.startsWith(u8("考研/"))
        || subject.startsWith(u8("公务员考试/")))
        << "the subject is the paper's category: " << subject.toStdString();

    // A Notebook over the portable installation's places reads the item the client wrote.
    notebook::Notebook kept(notebook::Places::ofInstallation(core::Installation::portable(appDir())));
    std::vector<notebook::Item> items = kept.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].text().startsWith(stem));
    EXPECT_EQ(items[0].tags, QStringList {u8("粗心")});
    EXPECT_EQ(items[0].paper, paper.name);
    EXPECT_EQ(items[0].category, subject);
    ASSERT_EQ(items[0].answer.size(), 1u) << "the answer is kept with the question";
    EXPECT_TRUE(items[0].answer[0].text.startsWith(QStringLiteral("1. ")));

    // Question 2, its answer declined: the question is kept alone.
    QString secondStem;
    // The same scan as for question 1, now for a line starting "2." or "2．".
    for (const swf::TextLine &line : player->document()->pageText(0)) {
        if (line.text.startsWith(QStringLiteral("2.")) || line.text.startsWith(QStringLiteral("2．")))
            secondStem = line.text.left(8);
    }
    ASSERT_FALSE(secondStem.isEmpty()) << "the paper's first page has a question 2";
    auto *findBox = player->findChild<QLineEdit *>();
    // Ctrl+A in the find box, still open, lets the second stem replace the first.
    QTest::keyClick(findBox, Qt::Key_A, Qt::ControlModifier);
    type(findBox, secondStem);
    // The wait ends only on a match away from question 1, so the previous match is not taken for
    // the new one.
    ASSERT_TRUE(WaitUntil([&] {
        const QRectF match = player->currentMatchRect();
        return !match.isEmpty() && !match.contains(onQuestion);
    }));
    const QPoint onSecond = player->currentMatchRect().center().toPoint();
    // Esc closes the find bar so that the Q key goes to the player.
    QTest::keyClick(findBox, Qt::Key_Escape);
    QTest::keyClick(player, Qt::Key_Q);
    EXPECT_TRUE(player->picking()) << "Q starts capturing too";
    QTest::mouseMove(player, onSecond);
    ASSERT_TRUE(WaitUntil([&] { return player->offeredRect().contains(onSecond); }));
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "dlgAddToNotebook", [&] { QTest::mouseClick(player, Qt::LeftButton, {}, onSecond); },
        [&](QDialog *dialog) {
            auto *withAnswer = dialog->findChild<QCheckBox *>("chkWithAnswer");
            // The answer sheet is now on disk, and the answer must be ticked without any fetch.
            EXPECT_TRUE(WaitUntil([&] { return withAnswer->isChecked(); }))
                << "the answer sheet read before answers at once";
            auto *answerText = dialog->findChild<QPlainTextEdit *>("edtAnswerText");
            EXPECT_TRUE(answerText->toPlainText().startsWith("2. "));
            // A number the answer sheet lacks, typed into 题号: Enter finds nothing and keeps nothing yet.
            auto *number = dialog->findChild<QLineEdit *>("edtAnswerNumber");
            press(number);
            QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
            type(number, QStringLiteral("99"));
            // Return looks up answer 99. The state label must say that the answer page has no such
            // question, and the answer must be unticked.
            QTest::keyClick(number, Qt::Key_Return);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->findChild<QLabel *>("lblAnswerState")->text(), u8("无答案（答案页里没有第 99 题）"));
            EXPECT_FALSE(withAnswer->isChecked());
            // Another answer's box, picked by hand on the answer sheet: found with its find bar.
            ASSERT_NO_FATAL_FAILURE(answerDialog(
                "dlgPickAnswer", [&] { press(dialog->findChild<QPushButton *>("btnPickAnswer")); },
                [&](QDialog *picking) {
                    // The pick dialog shows the answer sheet in a player of its own, already in
                    // picking mode.
                    auto *sheet = picking->findChild<swf::PlayerWidget *>("FlashAnswer");
                    ASSERT_TRUE(sheet->picking()) << "the answer sheet is shown to pick on";
                    QTest::keyClick(sheet, Qt::Key_F, Qt::ControlModifier);
                    // The heading of answer 3 is searched for, and a click on its match picks that
                    // answer's box.
                    type(sheet->findChild<QLineEdit *>(), u8("3. 【答案】"));
                    ASSERT_TRUE(WaitUntil([&] { return !sheet->currentMatchRect().isEmpty(); }));
                    const QPoint onAnswer = sheet->currentMatchRect().center().toPoint();
                    QTest::mouseClick(sheet, Qt::LeftButton, {}, onAnswer);
                }));
            EXPECT_TRUE(answerText->toPlainText().startsWith("3. ")) << "the answer picked by hand is offered";
            EXPECT_TRUE(withAnswer->isChecked());
            // Pressing the ticked box unticks it, so the answer picked by hand is declined.
            press(withAnswer);
            press(dialog->findChild<QPushButton *>("btnAddToNotebook"));
        }));
    EXPECT_TRUE(WaitUntil([&] { return note->text() == u8("已加入错题本"); })) << note->text().toStdString();
    // The items are read again; items[1] is taken as question 2's.
    items = kept.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[1].answer.empty()) << "a declined answer is not kept";

    // Q starts picking once more, and Esc must end it.
    QTest::keyClick(player, Qt::Key_Q);
    EXPECT_TRUE(player->picking());
    QTest::keyClick(player, Qt::Key_Escape);
    EXPECT_FALSE(player->picking()) << "Esc gives up";

    // "错题本" on the reading bar shows the question just kept.
    press(client->find<QToolButton>("btnNotebook"));
    auto *cards = client->find<QListView>("lvNotebookCards");
    ASSERT_TRUE(cards->isVisible());
    EXPECT_EQ(cards->model()->rowCount(), 2);
    // The current card's text must contain the first six characters of the item kept for question
    // 2.
    EXPECT_TRUE(cards->currentIndex().data().toString().contains(items[1].text().left(6)))
        << cards->currentIndex().data().toString().toStdString();
}
