/*
 * Tests the reading page against a local test site. One TestSite with the tiny profile is built
 * per suite and serves papers and answer sheets, and each test installs the site's files into a
 * fresh temporary application folder before creating and showing a TuFrmRead over it. Papers are
 * opened through OpenShiTi or ShowAnswer, and the tests wait for the played movie's path to
 * change, because reading and fetching run on the jobs runner. RecordedRequests collects what the
 * page hands to the rest of the client, and Browser takes the https URL handler so web searches
 * are recorded instead of opened. ReaderOnPaper adds helpers for showing a local paper and driving
 * the export dialog; the PaperPrinting tests call the printing functions directly.
 */
#include "client/core/configuration.h"
#include "client/core/downloads/downnames.h"
#include "client/core/notebook/questions.h"
#include "client/core/pagerequests.h"
#include "client/core/paperref.h"
#include "client/core/reader/readernames.h"
#include "client/gui/dialogs/frmdownswftips.h"
#include "client/gui/mainwindow/frmmain.h"
#include "client/gui/pages/reader/addtonotebookdialog.h"
#include "client/gui/pages/reader/frmread.h"
#include "client/gui/pages/reader/paperprinting.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/jobs.h"
#include "site/generator.h"
#include "site/movies.h"
#include "site/testsite.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/support/recordedrequests.h"
#include "tests/support/waiting.h"
#include "tests/swf/swfbuilder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The shown name and the site's full name both arrive as GBK and become QStrings. The name
// defaults to empty because OpenShiTi needs only the full name.
core::PaperRef paperRef(const std::string &fullName, std::int64_t sizeKB, const std::string &name = {})
{
    core::PaperRef paper;
    paper.name = gbk::toQString(name);
    paper.fullName = gbk::toQString(fullName);
    paper.sizeKB = sizeKB;
    return paper;
}

using testsupport::RecordedRequests;

// Receives what the reader gives the default browser.
class Browser : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    // The slot is looked up by its name, "open", through setUrlHandler. Each URL handed over is
    // kept in order.
    void open(const QUrl &url) { opened.push_back(url); }
};

} // namespace

class Reader : public ::testing::Test {
protected:
    // A single site serves the whole suite; SetUp clears its recorded requests and faults so tests
    // do not see each other's.
    static void SetUpTestSuite() { s_site = new testsite::TestSite(site::Profile::Tiny); }
    static void TearDownTestSuite()
    {
        delete s_site;
        s_site = nullptr;
    }

    void SetUp() override
    {
        site().clearRequests();
        site().clearFaults();
        // The installed files include data/main.swf and data/sorry.swf, which
        // StartsWithTheWaitingMovie checks.
        site::install(site().root(), app.path(), site().host(), false);
        // The handler is registered before the page exists, so every https URL the page opens
        // reaches Browser.
        QDesktopServices::setUrlHandler("https", &browser, "open");
        // The page is built after install so that it finds the installed files.
        page = std::make_unique<gui::TuFrmRead>(installation(), core::Site::fromHost(site().host()), requests, jobs);
        page->resize(600, 800);
        page->show();
    }
    // Unsetting the handler keeps the destroyed Browser from being called by later tests.
    void TearDown() override { QDesktopServices::unsetUrlHandler("https"); }

    static testsite::TestSite &site() { return *s_site; }
    const site::Paper &paper(bool answered) const
    {
        // Returns the first paper in catalog order whose hasAnswer matches the argument; it throws
        // if there is none.
        for (const site::Paper *p : site().catalog().papers())
            if (p->hasAnswer == answered)
                return *p;
        throw std::logic_error("the tiny site has papers with and without answers");
    }
    QString movie() const { return page->document().movie().path(); }
    // Paths are joined in GBK and converted once, so they compare equal to the page's movie paths.
    QString appFile(const std::string &relative) const { return gbk::toPath(appDir + relative); }
    core::Installation installation() const { return core::Installation::portable(app.path()); }
    // Only files are listed, so an empty list shows that nothing was saved into swf/.
    QStringList swfFolder() const { return QDir(app.filePath("swf")).entryList(QDir::Files); }

    static inline testsite::TestSite *s_site = nullptr;
    QTemporaryDir app;
    // app is declared first, so the temporary folder exists when this is initialised.
    std::string appDir = gbk::fromPath(app.path()) + "/";
    RecordedRequests requests;
    Browser browser;
    jobs::Runner jobs;
    std::unique_ptr<gui::TuFrmRead> page;
};

TEST_F(Reader, StartsWithTheWaitingMovie)
{
    // Before any paper is opened, the page plays the installation's waiting movie.
    EXPECT_EQ(movie(), appFile("data/main.swf"));
    EXPECT_GE(page->player()->pageCount(), 1) << "the installation's waiting movie plays";
    QFile sorry(appFile("data/sorry.swf"));
    EXPECT_TRUE(sorry.exists());
}

// The movie is read on a worker: the reader says so meanwhile, and a paper opened later wins
// over one still being read.
TEST_F(Reader, ALocalCopyIsReadInTheBackgroundThenPlaysWithoutARequest)
{
    const site::Paper &shown = paper(false);
    const std::string name = site::paperSwfName(shown.fullName);
    // A copy under the paper's SWF name in swf/ makes the page read the paper locally, and the
    // site gets no request.
    ASSERT_TRUE(QFile::copy(gbk::toPath(gbk::fromPath(site().root()) + "/swf/" + name), appFile("swf/" + name)));
    auto *opening = page->findChild<QLabel *>("lblOpening");
    ASSERT_NE(opening, nullptr);
    page->OpenShiTi(paperRef(shown.fullName, 9));
    // These checks run right after the call, before any event is processed, while the worker is
    // still reading.
    EXPECT_TRUE(opening->isVisible());
    EXPECT_EQ(opening->text(), QString::fromUtf8("正在打开…"));
    EXPECT_EQ(movie(), appFile("data/main.swf")) << "the waiting movie plays while the paper is read";
    EXPECT_FALSE(page->paperShown());
    ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("swf/" + name); }));
    EXPECT_TRUE(page->paperShown());
    EXPECT_FALSE(opening->isVisible());
    EXPECT_FALSE(page->progressStrip()->isVisible());

    // The second paper's local copy is sorry.swf, so if it ever played, that would show in
    // movie().
    const std::string other = "01_a_b_c_d_1_other.doc";
    ASSERT_TRUE(QFile::copy(appFile("data/sorry.swf"), appFile("swf/" + core::SwfNameFromUrl(other))));
    const std::string localPath = appDir + "swf/" + name;
    page->OpenShiTi(paperRef(other, 1));
    // Both calls are made before the first one finishes reading. The full local path given last is
    // the opening that must win.
    page->OpenShiTi(paperRef(localPath, 9));
    ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("swf/" + name); }))
        << "a read-list path plays from where it lies";
    // Waiting for the workers and then 50 ms gives the earlier opening's result time to arrive, if
    // it were going to, before checking that it was dropped.
    jobs.waitForIdle();
    QTest::qWait(50);
    EXPECT_EQ(movie(), appFile("swf/" + name)) << "the paper opened first, read meanwhile, does not come back";
    EXPECT_TRUE(site().requests().empty());
}

TEST_F(Reader, AMissingPaperIsFetchedThenPlayedAndEntersTheReadList)
{
    const site::Paper &shown = paper(false);
    const std::string name = site::paperSwfName(shown.fullName);
    // The 200 ms delay keeps the fetch running long enough to see the strip, its label and its
    // timer.
    site().delay("/swf/" + name, std::chrono::milliseconds(200));
    std::vector<std::string> reported;
    // swfRead reports the paper's full name once the fetched movie plays.
    QObject::connect(page.get(), &gui::TuFrmRead::swfRead, [&](const std::string &sent) { reported.push_back(sent); });
    gui::TuFrmDownSwfTips &strip = *page->downSwfTips();
    EXPECT_FALSE(strip.ticking()) << "nothing is fetched yet";
    page->OpenShiTi(paperRef(shown.fullName, 9));
    EXPECT_EQ(movie(), appFile("data/main.swf"));
    EXPECT_TRUE(page->progressStrip()->isVisible());
    EXPECT_TRUE(page->isAncestorOf(&strip)) << "docked in the page";
    EXPECT_TRUE(strip.label()->isVisible());
    EXPECT_EQ(strip.label()->text(), QString::fromUtf8("正在下载阅读文件"));
    EXPECT_TRUE(strip.ticking());
    ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("swf/" + name); }));
    EXPECT_GE(page->player()->pageCount(), 1);
    EXPECT_FALSE(page->progressStrip()->isVisible()) << "a full bar closes the strip";
    EXPECT_FALSE(strip.ticking()) << "no timer runs once the fetch is over";
    // The read list gets the name ReadListName derives from the full name, and the file is
    // requested only once.
    EXPECT_EQ(requests.read, std::vector<std::string> {downloads::ReadListName(shown.fullName)});
    EXPECT_EQ(site().requestCount("/swf/" + name), 1u);
    EXPECT_EQ(reported, std::vector<std::string> {shown.fullName});
}

TEST_F(Reader, APaperTheSiteLacksPlaysTheFallbackMovieAndAddsNothing)
{
    // The site has no such file: the fallback movie plays, and nothing enters swf/ or the read
    // list.
    page->OpenShiTi(paperRef("01_9_9_9_9_1_none.doc", 1));
    ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("data/sorry.swf"); }));
    EXPECT_TRUE(requests.read.empty());
    EXPECT_FALSE(page->progressStrip()->isVisible());
    EXPECT_TRUE(swfFolder().isEmpty());
}

// A reading file that is no whole movie is not kept: the fallback movie plays, nothing enters
// the read list, and opening the paper again asks the site again.
TEST_F(Reader, AReadingFileThatIsNoMovieIsNotKept)
{
    const std::string whole = *files::readFile(
        gbk::toPath(gbk::fromPath(site().root()) + "/swf/" + site::paperSwfName(paper(false).fullName)));
    // Three kinds of file that are not a whole movie, served in turn under one paper name.
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"random bytes", std::string(5000, '\x9C')},
        {"a movie cut short", whole.substr(0, whole.size() / 2)},
        {"a whole header with a broken body", whole.substr(0, 8) + std::string(whole.size() - 8, '\xFF')},
    };
    const std::string fullName = "01_9_9_9_9_1_broken.doc";
    const QString served = gbk::toPath(gbk::fromPath(site().root()) + "/swf/" + core::SwfNameFromUrl(fullName));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        files::writeFileAtomically(served, c.bytes);
        site().clearRequests();
        // Opening twice shows nothing was kept: each opening asks the site again, so the request
        // count equals the number of openings.
        for (int opened = 1; opened <= 2; ++opened) {
            page->OpenShiTi(paperRef(fullName, 1));
            ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("data/sorry.swf"); }));
            EXPECT_EQ(site().requestCount("/swf/" + core::SwfNameFromUrl(fullName)), size_t(opened));
        }
        EXPECT_TRUE(requests.read.empty());
        EXPECT_TRUE(swfFolder().isEmpty());
    }
    // The served file is removed because the site is shared by later tests.
    QFile::remove(served);
}

TEST_F(Reader, AnAnswerSheetOnTheSiteIsFetchedAndShown)
{
    const site::Paper &shown = paper(true);
    // answerName derives the answer sheet's file name from the paper's full name. It is
    // dereferenced because this paper has an answer.
    const std::string answer = *reader::answerName(shown.fullName);
    page->ShowAnswer(paperRef(shown.fullName, 7, shown.name));
    EXPECT_EQ(movie(), appFile("data/main.swf"));
    EXPECT_TRUE(page->answerRunning());
    // This second call, made while the first is still running, sends nothing, so the site sees
    // only the first call's HEAD and GET.
    page->ShowAnswer(paperRef(shown.fullName, 7, shown.name)); // refused while the first runs
    ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("swf/" + answer); }));
    EXPECT_GE(page->player()->pageCount(), 1);
    EXPECT_FALSE(page->answerRunning());
    EXPECT_EQ(requests.readPageShown, 1);
    EXPECT_TRUE(browser.opened.empty());
    const auto sent = site().requests();
    ASSERT_EQ(sent.size(), 2u) << "one HEAD and one GET: the second request was refused";
    EXPECT_EQ(sent[0].method, "HEAD");
    EXPECT_EQ(sent[1].method, "GET");
    EXPECT_EQ(sent[1].path, "/swf/" + site::answerSwfName(shown.fullName));

    // The document queued is the answer sheet's, under the doc address.
    page->downloadShown();
    EXPECT_EQ(requests.queued, std::vector<std::string> {"http://" + site().host() + "/doc/" + answer});
    // The queued name is the answer name up to its first dot, and then only what follows its last
    // underscore.
    EXPECT_EQ(requests.queuedNames,
        std::vector<std::string> {downloads::afterLastUnderscore(answer.substr(0, answer.find('.')))});
}

TEST_F(Reader, AnAnswerNameWithoutADotIsFetchedOnceUnderItsSwfName)
{
    // "01_a_b_c_d_5_NoDot" gives the answer name "14swf", whose SWF name is "swf".
    const QString served = site().root() + "/swf/swf";
    ASSERT_TRUE(QFile::copy(
        gbk::toPath(gbk::fromPath(site().root()) + "/swf/" + site::paperSwfName(paper(false).fullName)), served));
    page->ShowAnswer(paperRef("01_a_b_c_d_5_NoDot", 1, "NoDot"));
    const bool shown = WaitUntil([&] { return movie() == appFile("swf/swf"); });
    QFile::remove(served);
    ASSERT_TRUE(shown);
    // The test waits for the answer fetch to end, so no request is still in flight when they are
    // read.
    ASSERT_TRUE(WaitUntil([&] { return !page->answerRunning(); }));
    std::vector<std::string> sent;
    for (const site::RequestRecord &request : site().requests())
        sent.push_back(request.method + " " + request.path);
    EXPECT_EQ(sent, (std::vector<std::string> {"HEAD /swf/swf", "GET /swf/swf"}));
    EXPECT_TRUE(browser.opened.empty());
}

TEST_F(Reader, AnAbsentAnswerSheetOpensTheWebSearch)
{
    const site::Paper &shown = paper(false);
    page->ShowAnswer(paperRef(shown.fullName, 7, shown.name));
    ASSERT_TRUE(WaitUntil([&] { return !browser.opened.empty(); }));
    // The search URL is built from the default answer search and the paper's shown name, and no
    // file is saved.
    EXPECT_EQ(browser.opened.front(), reader::answerSearchUrl(reader::kDefaultAnswerSearch, shown.name));
    EXPECT_TRUE(swfFolder().isEmpty());
    EXPECT_EQ(requests.readPageShown, 0);

    browser.opened.clear();
    page->ShowAnswer(paperRef("14_a_b_c_d_1_answer.doc", 7, shown.name));
    // The count is checked right after the call, with no wait, so this search is opened within
    // ShowAnswer itself.
    EXPECT_EQ(browser.opened.size(), 1u) << "an answer sheet's answers are searched at once";
}

TEST_F(Reader, SpacesBecomePercentTwentyInNameAddressAndFile)
{
    // A separate site in its own folder serves an answer sheet whose name has a space.
    QTemporaryDir siteDir;
    QDir(siteDir.path()).mkpath("swf");
    ASSERT_TRUE(QFile::copy(appFile("data/sorry.swf"), siteDir.filePath("swf/14_a_b_c_d_my paper.swf")));
    testsite::TestSite spaced(siteDir.path());
    gui::TuFrmRead spacedPage(installation(), core::Site::fromHost(spaced.host()), requests, jobs);
    // The site holds the name with a space, but the request path and the saved file both use %20.
    spacedPage.ShowAnswer(paperRef("01_a_b_c_d_96_my paper.doc", 96, "my paper"));
    ASSERT_TRUE(
        WaitUntil([&] { return spacedPage.document().movie().path() == appFile("swf/14_a_b_c_d_my%20paper.swf"); }));
    EXPECT_EQ(spaced.requests().back().rawPath, "/swf/14_a_b_c_d_my%20paper.swf");
    EXPECT_EQ(swfFolder(), QStringList {"14_a_b_c_d_my%20paper.swf"});

    // A paper keeps its spaces on the disk, in the read list and in the statistics.
    ASSERT_TRUE(QFile::copy(
        appFile("data/sorry.swf"), siteDir.filePath(QString::fromUtf8("swf/01_a_b_c_d_96_my paper年.swf"))));
    std::vector<std::string> reported;
    QObject::connect(&spacedPage, &gui::TuFrmRead::swfRead, [&](const std::string &sent) { reported.push_back(sent); });
    const std::string paper = gbk::literal("01_a_b_c_d_96_my paper年.doc");
    spacedPage.OpenShiTi(paperRef(paper, 96));
    const QString played = gbk::toPath(appDir + "swf/" + gbk::literal("01_a_b_c_d_96_my paper年.swf"));
    ASSERT_TRUE(WaitUntil([&] { return spacedPage.document().movie().path() == played; }));
    EXPECT_EQ(spaced.requests().back().rawPath, "/swf/01_a_b_c_d_96_my%20paper%C4%EA.swf");
    EXPECT_TRUE(QFile::exists(played));
    // The read list gets the name part of the full name without its extension, with the space
    // kept.
    EXPECT_EQ(requests.read, std::vector<std::string> {gbk::literal("my paper年")});
    EXPECT_EQ(reported, std::vector<std::string> {paper});
}

TEST_F(Reader, SiteNamesThatAreNoPlainNamesWriteNothing)
{
    // A full name with backslashes and .. gives no plain file name. The fallback plays at once,
    // with no wait, and nothing is written.
    page->OpenShiTi(paperRef("01_a_b_c_d_1_x\\..\\y.doc", 1));
    EXPECT_EQ(movie(), appFile("data/sorry.swf"));
    page->ShowAnswer(paperRef("01_a_b_c_d_1_x\\y.doc", 1, "y"));
    EXPECT_EQ(browser.opened.size(), 1u) << "treated as an answer the site does not have";
    // The 50 ms wait gives any stray worker time to send a request before the site is checked.
    QTest::qWait(50);
    EXPECT_TRUE(site().requests().empty());
    EXPECT_TRUE(swfFolder().isEmpty());
}

TEST_F(Reader, RightClickShowsOnlyTheReadersMenu)
{
    // Entries 3, 5 and 6 are 下载该试题, 打印 and 导出PDF in the caption list below; separators count as
    // entries with empty text.
    for (int entry : {3, 5, 6})
        EXPECT_FALSE(page->flashPop()->actions().value(entry)->isEnabled()) << "nothing to download, print or export "
                                                                               "before a paper";
    QTest::mousePress(page->player(), Qt::RightButton, {}, QPoint(40, 40));
    ASSERT_TRUE(WaitUntil([&] { return page->flashPop()->isVisible(); }));
    QStringList captions;
    for (QAction *action : page->flashPop()->actions())
        captions << action->text();
    EXPECT_EQ(captions,
        (QStringList {QString::fromUtf8("全屏模式"), QString::fromUtf8("普通模式"), QString(),
            QString::fromUtf8("下载该试题"), QString(), QString::fromUtf8("打印"), QString::fromUtf8("导出PDF"),
            QString(), QString::fromUtf8("复制"), QString::fromUtf8("框选题目")}));
    int menus = 0;
    // Counting the visible top-level menus shows that the right click opened exactly one menu.
    for (QWidget *top : QApplication::topLevelWidgets())
        menus += qobject_cast<QMenu *>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(menus, 1);
    // The menu is closed so that it does not outlive the test.
    page->flashPop()->close();
}

TEST_F(Reader, FullScreenAndBackKeepsPageAndZoom)
{
    const site::Paper &shown = paper(false);
    page->OpenShiTi(paperRef(shown.fullName, 9));
    ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("swf/" + site::paperSwfName(shown.fullName)); }));
    ASSERT_GE(page->player()->pageCount(), 2) << "a paper of several pages";

    core::Configuration config(installation());
    gui::TuFrmMain window(installation(), core::Site::fromHost(site().host()), config);
    // The unique_ptr gives the page up, so the fixture no longer deletes it; the window holds it
    // as its reading page from here on.
    gui::TuFrmRead *reader = page.release();
    window.setPages(new QWidget, new QWidget, reader, new QWidget, new QWidget);
    QObject::connect(reader, &gui::TuFrmRead::fullScreenRequested, &window, &gui::TuFrmMain::EnterFullScreen);
    QObject::connect(reader, &gui::TuFrmRead::normalModeRequested, &window, &gui::TuFrmMain::LeaveFullScreen);
    window.show();
    // Page 2 and fit-width are set first, so that the full-screen round trip can be checked
    // against them.
    reader->player()->goToPage(2);
    reader->player()->setZoom(swf::PlayerWidget::Zoom::FitWidth);

    // Action 0 is 全屏模式 and action 1 is 普通模式. Full screen makes the reader a window of its own, and
    // normal mode docks it back into the read center.
    reader->flashPop()->actions().value(0)->trigger();
    EXPECT_TRUE(reader->isWindow());
    EXPECT_EQ(reader->player()->page(), 2);
    reader->flashPop()->actions().value(1)->trigger();
    EXPECT_FALSE(reader->isWindow());
    EXPECT_TRUE(window.tsReadCenter()->isAncestorOf(reader));

    window.EnterFullScreen();
    reader->activateWindow();
    // The key click goes to the active window, so the test waits until the reader is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(reader));
    QTest::keyClick(reader->player(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader->isWindow(); })) << "ESC brings the reader back";
    EXPECT_EQ(reader->player()->page(), 2);
    EXPECT_EQ(reader->player()->zoom(), swf::PlayerWidget::Zoom::FitWidth);
    EXPECT_EQ(reader->document().movie().path(), appFile("swf/" + site::paperSwfName(shown.fullName)));

    // The client-wide ESC leaves the key to the focused widget too: the find bar closes on it.
    window.ShowPage(gui::TuFrmMain::Page::ReadCenter);
    // The page is brought back into view in the window before its find bar is opened.
    reader->player()->openFindBar();
    ASSERT_TRUE(reader->player()->findBarOpen());
    auto *findEdit = reader->player()->findChild<QLineEdit *>();
    ASSERT_NE(findEdit, nullptr);
    QTest::keyClick(findEdit, Qt::Key_Escape);
    EXPECT_FALSE(reader->player()->findBarOpen());
}

#include "reader_test.moc"

namespace {

// The window of that name (any, without one) the reader has just opened and not yet closed: its
// windows open without waiting, so the call that opens one has returned when it is up.
template <typename T = QWidget> T *openedWindow(QObject *owner, const char *objectName = nullptr)
{
    // findChildren searches all descendants; the first visible match in child order is returned. A
    // null objectName accepts any visible T.
    for (T *window : owner->findChildren<T *>())
        if (window->isVisible() && (!objectName || window->objectName() == QLatin1String(objectName)))
            return window;
    return nullptr;
}

void clickButtonShowing(QWidget *window, const QString &text)
{
    // The text must match exactly, & accelerator markers included, as in "导出(&E)".
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

int pdfPages(const QString &pdf)
{
    QProcess info;
    // Runs PDFINFO on the file and takes the number from its "Pages:" line. It returns -1 when no
    // such line appears.
    info.start(PDFINFO, {pdf});
    info.waitForFinished(-1);
    const auto match = QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(info.readAllStandardOutput());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class ReaderOnPaper : public Reader {
protected:
    // A paper and, when it has one, its answer sheet in swf/, the paper shown.
    void showLocalPaper(const site::Paper &shown, bool withAnswer)
    {
        // Both files are copied from the site's swf/ into the application's swf/, so opening the
        // paper reads them locally.
        const std::string name = site::paperSwfName(shown.fullName);
        const std::string root = gbk::fromPath(site().root()) + "/swf/";
        ASSERT_TRUE(QFile::copy(gbk::toPath(root + name), appFile("swf/" + name)));
        if (withAnswer) {
            const std::string answer = site::answerSwfName(shown.fullName);
            ASSERT_TRUE(QFile::copy(gbk::toPath(root + answer), appFile("swf/" + answer)));
        }
        page->OpenShiTi(paperRef(shown.fullName, 9));
        ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("swf/" + name); }));
    }

    template <typename T> T *barControl(const char *objectName)
    {
        T *found = page->findChild<T *>(QString::fromLatin1(objectName));
        // A missing control fails the test but the helper still returns, giving null.
        EXPECT_NE(found, nullptr) << objectName;
        return found;
    }

    // "导出PDF" answered with a file, all pages, and the answer sheet when asked and offered; the
    // box that tells how it ended is closed. Returns whether the answer sheet was offered.
    bool exportThroughTheDialog(const QString &path, bool withAnswer, QSignalSpy &ended)
    {
        // The spy may already hold the signal of an earlier export, so only a signal that comes
        // after this one counts.
        const qsizetype endedBefore = ended.size();
        page->exportPdf();
        auto *dialog = openedWindow(page.get(), "dlgExportPdf");
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return false;
        auto *answer = dialog->findChild<QCheckBox *>("chkWithAnswer");
        // The answer checkbox is enabled only when the answer sheet is offered. Its state is read
        // before setChecked changes it.
        const bool offered = answer->isEnabled();
        answer->setChecked(withAnswer);
        dialog->findChild<QLineEdit *>("edtPdfFile")->setText(path);
        clickButtonShowing(dialog, QStringLiteral("导出(&E)"));
        // Writing the PDF may take long, so the wait allows up to 120 s.
        EXPECT_TRUE(WaitUntil([&] { return ended.size() > endedBefore; }, std::chrono::seconds(120)));
        // The box reporting the end is accepted so that it does not stay open into the next
        // export.
        if (auto *box = openedWindow<QMessageBox>(page.get()))
            box->accept();
        return offered;
    }
};

TEST_F(Reader, ADamagedLocalCopySaysSoInChineseAndPlaysTheFallbackMovie)
{
    const std::string fullName = "01_a_b_c_d_1_damaged.doc";
    const QString path = appFile("swf/" + core::SwfNameFromUrl(fullName));
    // The local copy is filled with bytes that do not parse as a movie, so opening it fails.
    files::writeFileAtomically(path, std::string(5000, '\x9C'));
    page->OpenShiTi(paperRef(fullName, 1));
    ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("data/sorry.swf"); }));
    QMessageBox *box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = openedWindow<QMessageBox>(page.get())) != nullptr; }));
    EXPECT_TRUE(box->text().startsWith(QString::fromUtf8("打开试题失败：文件"))) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QString::fromUtf8("已损坏"))) << box->text().toStdString();
    // The box keeps the technical reason in its detailed text, apart from the Chinese sentence.
    EXPECT_TRUE(box->detailedText().contains("not a movie")) << "the technical detail is kept apart";
    box->accept();
    EXPECT_FALSE(page->paperShown());
}

// A question that goes on at the top of the next page, in a movie of no paper's name: the dialog
// offers the next page's piece, which the person keeps or drops, says there is no answer, and
// leaves the subject to the person.
TEST_F(Reader, CaptureOffersTheNextPagesPieceAndSaysWhenThereIsNoAnswer)
{
    // Two pages: question 2 starts at the foot of page 1, and its rest and its options come before
    // question 3 on page 2.
    const std::string bytes = site::pagesMovie({
        {QStringLiteral("练习"), {QStringLiteral("1．计算 3+4 的和"), QStringLiteral("2．一辆汽车从甲地开往乙地，")}},
        {QStringLiteral("练习"),
            {QStringLiteral("4 小时到达，求速度。"), QStringLiteral("A．60  B．70"), QStringLiteral("3．下一题")}},
    });
    const QString path = app.filePath("练习.swf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    // The paper is opened by a full path outside swf/. Its name is no site paper's name, so the
    // dialog gets no category and no answer.
    page->OpenShiTi(paperRef(gbk::fromPath(path), 1));
    ASSERT_TRUE(WaitUntil([&] { return page->paperShown(); }));
    // The same bytes are parsed here to find the boxes a person would pick, and they show question
    // 2 reaching the page end.
    const swf::Movie parsed = swf::Movie::parse(QByteArray(bytes.data(), qsizetype(bytes.size())));
    const std::vector<notebook::Question> questions = notebook::findQuestions(swf::frameText(parsed, 0));
    ASSERT_EQ(questions.size(), 2u);
    ASSERT_TRUE(questions[1].reachesPageEnd);

    for (const bool keepNextPage : {true, false}) {
        SCOPED_TRACE(keepNextPage ? "the next page's piece kept" : "dropped");
        page->startCapture();
        // Emitting boxPicked directly stands in for the person's pick on frame 0, using the
        // question's first box widened by withInkMargin.
        emit page->player()->boxPicked(0, gui::AddToNotebookDialog::withInkMargin(questions[1].boxes.front()));
        auto *dialog = openedWindow<QDialog>(page.get(), "dlgAddToNotebook");
        ASSERT_NE(dialog, nullptr);
        auto *nextPage = dialog->findChild<QCheckBox *>("chkWithNextPage");
        EXPECT_TRUE(nextPage->isVisible() && nextPage->isChecked()) << "the next page's piece is offered";
        EXPECT_FALSE(dialog->findChild<QLabel *>("lblNextPagePicture")->pixmap().isNull());
        auto *answerState = dialog->findChild<QLabel *>("lblAnswerState");
        EXPECT_TRUE(WaitUntil([&] { return answerState->text().startsWith(QStringLiteral("无答案")); }))
            << answerState->text().toStdString();
        EXPECT_FALSE(dialog->findChild<QCheckBox *>("chkWithAnswer")->isEnabled());
        auto *subject = dialog->findChild<QLineEdit *>("edtSubject");
        EXPECT_TRUE(subject->text().isEmpty() && subject->isEnabled()) << "no category: the person may type one";
        subject->setText(QStringLiteral("小学/数学"));
        nextPage->setChecked(keepNextPage);
        dialog->findChild<QPushButton *>("btnAddToNotebook")->click();
        // The item reaches RecordedRequests and is then cleared, so the second round waits for its
        // own item.
        ASSERT_TRUE(WaitUntil([&] { return !requests.notebook.empty(); }));
        const notebook::NewItem item = requests.notebook.back();
        requests.notebook.clear();
        EXPECT_EQ(item.category, QStringLiteral("小学/数学"));
        EXPECT_TRUE(item.answer.empty());
        ASSERT_EQ(item.question.size(), keepNextPage ? 2u : 1u);
        EXPECT_TRUE(item.question[0].text.startsWith(QStringLiteral("2．")));
        if (keepNextPage) {
            EXPECT_EQ(item.question[1].frame, 1);
            // The next page's piece is its lines up to the next question, joined by a newline;
            // "3．" is left out.
            EXPECT_EQ(item.question[1].text, QStringLiteral("4 小时到达，求速度。\nA．60  B．70"));
        }
    }
}

TEST_F(ReaderOnPaper, TheReadingBarTurnsGoesZoomsAndFinds)
{
    auto *print = barControl<QToolButton>("btnPrint");
    // Printing and exporting stay disabled while only the waiting movie plays.
    EXPECT_FALSE(print->isEnabled()) << "the waiting movie is no paper to print";
    EXPECT_FALSE(barControl<QToolButton>("btnExportPdf")->isEnabled());
    showLocalPaper(paper(false), false);
    swf::PlayerWidget *player = page->player();
    const int count = player->pageCount();
    ASSERT_GE(count, 2);
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(barControl<QToolButton>("btnExportPdf")->isEnabled());
    auto *pageNo = barControl<QLineEdit>("edtPageNo");
    EXPECT_EQ(barControl<QLabel>("lblPageCount")->text(), QStringLiteral("/ %1").arg(count));
    EXPECT_EQ(pageNo->text(), "1");
    EXPECT_FALSE(barControl<QToolButton>("btnPrevPage")->isEnabled());

    barControl<QToolButton>("btnNextPage")->click();
    EXPECT_EQ(player->page(), 2);
    EXPECT_EQ(pageNo->text(), "2");
    // count + 50 is clamped to the last page, and the page box is rewritten to show it.
    pageNo->setText(QString::number(count + 50));
    QTest::keyClick(pageNo, Qt::Key_Return);
    EXPECT_EQ(player->page(), count) << "a number past the end goes to the last page";
    EXPECT_EQ(pageNo->text(), QString::number(count));
    EXPECT_FALSE(barControl<QToolButton>("btnNextPage")->isEnabled());
    barControl<QToolButton>("btnPrevPage")->click();
    EXPECT_EQ(player->page(), count - 1);

    const std::pair<const char *, swf::PlayerWidget::Zoom> zooms[] = {
        {"btnFitWidth", swf::PlayerWidget::Zoom::FitWidth}, {"btnActualSize", swf::PlayerWidget::Zoom::ActualSize},
        {"btnFitPage", swf::PlayerWidget::Zoom::FitPage}};
    for (const auto &[button, zoom] : zooms) {
        barControl<QToolButton>(button)->click();
        EXPECT_EQ(player->zoom(), zoom) << button;
        // Exactly one zoom button shows as checked: the one just clicked.
        for (const auto &[other, unused] : zooms)
            EXPECT_EQ(barControl<QToolButton>(other)->isChecked(), other == button) << button << " shown as the zoom";
    }
    barControl<QToolButton>("btnFind")->click();
    EXPECT_TRUE(player->findBarOpen());
}

TEST_F(ReaderOnPaper, InFullScreenTheBarStepsAsideAndCtrlPStillPrints)
{
    showLocalPaper(paper(false), false);
    core::Configuration config(installation());
    gui::TuFrmMain window(installation(), core::Site::fromHost(site().host()), config);
    gui::TuFrmRead *reader = page.release();
    window.setPages(new QWidget, new QWidget, reader, new QWidget, new QWidget);
    QObject::connect(reader, &gui::TuFrmRead::fullScreenRequested, &window, &gui::TuFrmMain::EnterFullScreen);
    window.show();
    window.ShowPage(gui::TuFrmMain::Page::ReadCenter);
    auto *bar = reader->findChild<QWidget *>("pnlReadingBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(reader->player()->pageIndicatorShown()) << "the bar shows the page number";

    // Action 0 enters full screen.
    reader->flashPop()->actions().value(0)->trigger();
    ASSERT_TRUE(reader->isWindow());
    EXPECT_FALSE(bar->isVisible()) << "full screen is the paper's alone";
    EXPECT_TRUE(reader->player()->pageIndicatorShown());
    reader->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(reader));
    // Without a printer the reader says so and offers the PDF instead; with one it previews.
    const bool printers = !QPrinterInfo::availablePrinterNames().isEmpty();
    QTest::keyClick(reader->player(), Qt::Key_P, Qt::ControlModifier);
    if (printers) {
        auto *preview = openedWindow<QDialog>(reader, "dlgPrintPreview");
        ASSERT_NE(preview, nullptr) << "Ctrl+P previews";
        preview->reject();
    } else {
        auto *box = openedWindow<QMessageBox>(reader, "msgNoPrinter");
        ASSERT_NE(box, nullptr) << "Ctrl+P says there is no printer";
        EXPECT_TRUE(box->text().contains(QStringLiteral("没有可用的打印机")));
        clickButtonShowing(box, QStringLiteral("取消"));
    }
    window.LeaveFullScreen();
    EXPECT_FALSE(reader->isWindow());
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(ReaderOnPaper, ThePrintPreviewShowsEveryPageOfThePaper)
{
    showLocalPaper(paper(false), false);
    page->printPaper();
    // Without a printer the preview is what the reader offers beside the PDF.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        auto *box = openedWindow<QMessageBox>(page.get(), "msgNoPrinter");
        ASSERT_NE(box, nullptr);
        clickButtonShowing(box, QStringLiteral("打印预览"));
    }
    auto *preview = openedWindow<QDialog>(page.get(), "dlgPrintPreview");
    ASSERT_NE(preview, nullptr);
    // The preview has one page per page of the player.
    EXPECT_EQ(preview->findChild<QPrintPreviewWidget *>()->pageCount(), page->player()->pageCount());
    preview->reject();
}

TEST_F(ReaderOnPaper, ExportsThePaperWithItsAnswerSheetWhenItIsOnDisk)
{
    const site::Paper &shown = paper(true);
    showLocalPaper(shown, true);
    const int paperPages = page->player()->pageCount();
    QFile answerFile(appFile("swf/" + site::answerSwfName(shown.fullName)));
    ASSERT_TRUE(answerFile.open(QIODevice::ReadOnly));
    // The answer sheet's frame count is added to the paper's pages to give the expected PDF
    // length.
    const swf::Movie answer = swf::Movie::parse(answerFile.readAll());
    QSignalSpy ended(page.get(), &gui::TuFrmRead::pdfExportEnded);
    const QString pdf = app.filePath("paper with answers.pdf");
    EXPECT_TRUE(exportThroughTheDialog(pdf, true, ended)) << "含答案 is offered once the answer sheet is on disk";
    EXPECT_EQ(pdfPages(pdf), paperPages + answer.frameCount());

    const site::Paper &unanswered = paper(false);
    showLocalPaper(unanswered, false);
    const QString alone = app.filePath("paper.pdf");
    // With no answer sheet on disk the checkbox is disabled, so checking it still exports the
    // paper's pages alone.
    EXPECT_FALSE(exportThroughTheDialog(alone, true, ended)) << "no answer sheet on disk";
    EXPECT_EQ(pdfPages(alone), page->player()->pageCount());
}

TEST_F(ReaderOnPaper, AnExistingFileIsReplacedOnlyOnceThePersonAgrees)
{
    showLocalPaper(paper(false), false);
    const QString pdf = app.filePath("earlier.pdf");
    QFile earlier(pdf);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier file");
    earlier.close();
    QSignalSpy ended(page.get(), &gui::TuFrmRead::pdfExportEnded);
    page->exportPdf();
    auto *dialog = openedWindow(page.get(), "dlgExportPdf");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>("edtPdfFile")->setText(pdf);
    // First No, which keeps the dialog open and starts no export, then Yes, which replaces the
    // earlier file.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        clickButtonShowing(dialog, QStringLiteral("导出(&E)"));
        auto *question = openedWindow<QMessageBox>(dialog);
        ASSERT_NE(question, nullptr) << "the file is there already";
        EXPECT_TRUE(question->text().contains(QStringLiteral("earlier.pdf")));
        question->button(answer)->click();
        // processEvents lets the dialog act on the answer before its visibility is checked.
        QCoreApplication::processEvents();
        if (answer == QMessageBox::No) {
            EXPECT_TRUE(dialog->isVisible()) << "another name may be chosen";
            EXPECT_TRUE(ended.isEmpty());
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return !ended.isEmpty(); }, std::chrono::seconds(120)));
    EXPECT_EQ(pdfPages(pdf), page->player()->pageCount());
}

TEST_F(ReaderOnPaper, ALongExportCanBeStoppedAndLeavesNoFile)
{
    // 84 pages make the export run long enough to be cancelled while it is still going.
    std::vector<site::MoviePage> pages(
        84, {QStringLiteral("A long paper"), {QStringLiteral("One of its many pages.")}});
    const std::string file = site::pagesMovie(pages);
    QFile local(app.filePath("swf/long.swf"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(file.data(), qint64(file.size()));
    local.close();
    page->OpenShiTi(paperRef(appDir + "swf/long.swf", 1));
    ASSERT_TRUE(WaitUntil([&] { return page->paperShown(); }));
    ASSERT_EQ(page->player()->pageCount(), 84);
    QSignalSpy ended(page.get(), &gui::TuFrmRead::pdfExportEnded);
    const QString pdf = app.filePath("long.pdf");
    page->exportPdf();
    auto *dialog = openedWindow(page.get(), "dlgExportPdf");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>("edtPdfFile")->setText(pdf);
    clickButtonShowing(dialog, QStringLiteral("导出(&E)"));
    auto *progress = openedWindow<QProgressDialog>(page.get(), "dlgExportProgress");
    ASSERT_NE(progress, nullptr) << "the export shows its progress";
    // A maximum of 84 shows that the export has started over every page before it is cancelled.
    ASSERT_TRUE(WaitUntil([&] { return progress->maximum() == 84; }));
    clickButtonShowing(progress, QStringLiteral("取消"));
    ASSERT_TRUE(WaitUntil([&] { return !ended.isEmpty(); }, std::chrono::seconds(120)));
    EXPECT_TRUE(ended.first().at(0).value<swf::PdfOutcome>().stopped);
    EXPECT_FALSE(QFile::exists(pdf));
    // The pattern *.pdf* also catches any partial file whose name extends the PDF's.
    EXPECT_EQ(QDir(app.path()).entryList({"*.pdf*"}, QDir::Files), QStringList()) << "nor a part of one";
}

TEST(PaperPrinting, ThePrintSettingsChooseThePages)
{
    struct Case {
        QPrinter::PrintRange range;
        int from, to;
        std::pair<int, int> pages;
    };
    // With 5 pages and page 3 current: all pages give 1–5, range 2–3 stays 2–3, range 4–99 is
    // clamped to 4–5, range 0–0 gives all pages, current page gives 3–3, and selection gives all
    // pages.
    const Case cases[] = {{QPrinter::AllPages, 0, 0, {1, 5}}, {QPrinter::PageRange, 2, 3, {2, 3}},
        {QPrinter::PageRange, 4, 99, {4, 5}}, {QPrinter::PageRange, 0, 0, {1, 5}},
        {QPrinter::CurrentPage, 0, 0, {3, 3}}, {QPrinter::Selection, 0, 0, {1, 5}}};
    for (const Case &c : cases) {
        QPrinter printer;
        printer.setPrintRange(c.range);
        printer.setFromTo(c.from, c.to);
        EXPECT_EQ(gui::printedPages(printer, 5, 3), c.pages) << c.range << " " << c.from << "-" << c.to;
    }
}

// A stage twice as wide as high, red all over (its square is cut to the stage), printed onto a
// portrait sheet: it spans the
// printable width, half as high, in the middle of the printable height; copies the printer
// cannot make are drawn one after another.
TEST(PaperPrinting, EachPageFillsThePrintableAreaKeepingItsAspect)
{
    using namespace swftest;
    QByteArray tags = squareShape(1, 2000, {0, 1, 2, 3}) + placeObject2(1, 1, 0, 0);
    // Three frames on a stage 100 wide and 50 high, the 2:1 stage the comment above describes.
    const swf::Movie stage =
        swf::Movie::parse(movie(tags + showFrame() + showFrame() + showFrame(), Form::Plain, 100, 50, 3));
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("printed.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(20, 30, 20, 30), QPageLayout::Millimeter);
    printer.setPrintRange(QPrinter::PageRange);
    // Pages 2 and 3, two copies of each.
    printer.setFromTo(2, 3);
    printer.setCopyCount(2);
    ASSERT_TRUE(gui::printPaper(printer, stage, 1));
    // When the printer cannot make copies itself, the two pages are drawn twice, giving 4 sheets.
    const int sheets = printer.supportsMultipleCopies() ? 2 : 4;
    EXPECT_EQ(pdfPages(folder.filePath("printed.pdf")), sheets);

    QProcess draw;
    // Only the first sheet is rendered, at 30 dpi, to a single file sheet.png.
    draw.start(PDFTOPPM,
        {"-f", "1", "-l", "1", "-r", "30", "-png", "-singlefile", folder.filePath("printed.pdf"),
            folder.filePath("sheet")});
    draw.waitForFinished(-1);
    const QImage sheet(folder.filePath("sheet.png"));
    ASSERT_FALSE(sheet.isNull());
    QRect red;
    // The red rectangle grows to the bounding box of every strongly red pixel.
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const QRgb p = sheet.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60)
                red |= QRect(x, y, 1, 1);
        }
    }
    const double mm = 30 / 25.4; // pixels of the sheet drawn at 30 dpi
    // A4 is 210 mm wide, and minus the 20 mm margins that leaves 170 mm. The 2:1 stage is
    // therefore 85 mm high, starting at 20 mm. At 30 dpi that is about 23.6, 200.8 and 100.4
    // pixels, each allowed 2 pixels either way.
    EXPECT_NEAR(red.left(), 20 * mm, 2);
    EXPECT_NEAR(red.width(), 170 * mm, 2);
    EXPECT_NEAR(red.height(), 85 * mm, 2);
    // The top and bottom margins are both 30 mm, so the middle of the printable height is the
    // middle of the sheet.
    EXPECT_NEAR(red.center().y(), sheet.height() / 2.0, 2);
}
