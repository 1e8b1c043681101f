#include "client/core/configuration.h"
#include "client/core/downloads/downnames.h"
#include "client/core/globalunit.h"
#include "client/core/pagerequests.h"
#include "client/core/reader/readernames.h"
#include "client/gui/dialogs/frmdownswftips.h"
#include "client/gui/mainwindow/frmmain.h"
#include "client/gui/pages/reader/frmread.h"
#include "common/files.h"
#include "common/gbk.h"
#include "site/generator.h"
#include "site/testsite.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/support/recordedrequests.h"
#include "tests/support/waiting.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::RecordedRequests;

// Receives what the reader gives the default browser.
class Browser : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.push_back(url); }
};

} // namespace

class Reader : public ::testing::Test {
protected:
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
        site::Install(site().root(), app.path(), site().host(), false);
        QDesktopServices::setUrlHandler("https", &browser, "open");
        page = std::make_unique<reader::TuFrmRead>(appDir, core::Site::FromHost(site().host()), requests);
        page->resize(600, 800);
        page->show();
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler("https"); }

    static testsite::TestSite &site() { return *s_site; }
    const site::Paper &paper(bool answered) const
    {
        for (const site::Paper *p : site().catalog().papers())
            if (p->hasAnswer == answered)
                return *p;
        throw std::logic_error("the tiny site has papers with and without answers");
    }
    QString movie() const { return page->player()->movie(); }
    QString appFile(const std::string &relative) const { return gbk::toPath(appDir + relative); }
    QStringList swfFolder() const { return QDir(app.filePath("swf")).entryList(QDir::Files); }

    static inline testsite::TestSite *s_site = nullptr;
    QTemporaryDir app;
    std::string appDir = gbk::fromPath(app.path()) + "/";
    RecordedRequests requests;
    Browser browser;
    std::unique_ptr<reader::TuFrmRead> page;
};

TEST_F(Reader, StartsWithTheWaitingMovie)
{
    EXPECT_EQ(movie(), appFile("data/main.swf"));
    EXPECT_GE(page->player()->pageCount(), 1) << "the installation's waiting movie plays";
    QFile sorry(appFile("data/sorry.swf"));
    EXPECT_TRUE(sorry.exists());
}

TEST_F(Reader, ALocalCopyPlaysAtOnceWithoutARequest)
{
    const site::Paper &shown = paper(false);
    const std::string name = site::PaperSwfName(shown.fullName);
    ASSERT_TRUE(QFile::copy(gbk::toPath(gbk::fromPath(site().root()) + "/swf/" + name), appFile("swf/" + name)));
    page->OpenShiTi(shown.fullName, "9");
    EXPECT_EQ(movie(), appFile("swf/" + name));
    EXPECT_FALSE(page->progressStrip()->isVisible());

    const std::string localPath = appDir + "swf/" + name;
    page->OpenShiTi(localPath, "9");
    EXPECT_EQ(movie(), appFile("swf/" + name)) << "a read-list path plays from where it lies";
    QTest::qWait(50);
    EXPECT_TRUE(site().requests().empty());
}

TEST_F(Reader, AMissingPaperIsFetchedThenPlayedAndEntersTheReadList)
{
    const site::Paper &shown = paper(false);
    const std::string name = site::PaperSwfName(shown.fullName);
    site().delay("/swf/" + name, std::chrono::milliseconds(200));
    std::vector<std::string> reported;
    QObject::connect(
        page.get(), &reader::TuFrmRead::swfRead, [&](const std::string &sent) { reported.push_back(sent); });
    gui::TuFrmDownSwfTips &strip = *page->downSwfTips();
    EXPECT_FALSE(strip.ticking()) << "nothing is fetched yet";
    page->OpenShiTi(shown.fullName, "9");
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
    EXPECT_EQ(requests.read, std::vector<std::string> {downloads::ReadListName(shown.fullName)});
    EXPECT_EQ(site().requestCount("/swf/" + name), 1u);
    EXPECT_EQ(reported, std::vector<std::string> {shown.fullName});
}

TEST_F(Reader, APaperTheSiteLacksPlaysTheFallbackMovieAndAddsNothing)
{
    page->OpenShiTi("01_9_9_9_9_1_none.doc", "1");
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
        gbk::toPath(gbk::fromPath(site().root()) + "/swf/" + site::PaperSwfName(paper(false).fullName)));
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
        for (int opened = 1; opened <= 2; ++opened) {
            page->OpenShiTi(fullName, "1");
            ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("data/sorry.swf"); }));
            EXPECT_EQ(site().requestCount("/swf/" + core::SwfNameFromUrl(fullName)), size_t(opened));
        }
        EXPECT_TRUE(requests.read.empty());
        EXPECT_TRUE(swfFolder().isEmpty());
    }
    QFile::remove(served);
}

TEST_F(Reader, AnAnswerSheetOnTheSiteIsFetchedAndShown)
{
    const site::Paper &shown = paper(true);
    const std::string answer = *reader::AnswerName(shown.fullName);
    page->ShowAnswer(shown.name, shown.fullName, "7");
    EXPECT_EQ(movie(), appFile("data/main.swf"));
    EXPECT_TRUE(page->answerRunning());
    page->ShowAnswer(shown.name, shown.fullName, "7"); // refused while the first runs
    ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("swf/" + answer); }));
    EXPECT_GE(page->player()->pageCount(), 1);
    EXPECT_FALSE(page->answerRunning());
    EXPECT_EQ(requests.readPageShown, 1);
    EXPECT_TRUE(browser.opened.empty());
    const auto sent = site().requests();
    ASSERT_EQ(sent.size(), 2u) << "one HEAD and one GET: the second request was refused";
    EXPECT_EQ(sent[0].method, "HEAD");
    EXPECT_EQ(sent[1].method, "GET");
    EXPECT_EQ(sent[1].path, "/swf/" + site::AnswerSwfName(shown.fullName));

    // The document queued is the answer sheet's, under the doc address.
    page->DownloadShown();
    EXPECT_EQ(requests.queued, std::vector<std::string> {"http://" + site().host() + "/doc/" + answer});
    EXPECT_EQ(requests.queuedNames,
        std::vector<std::string> {downloads::AfterLastUnderscore(answer.substr(0, answer.find('.')))});
}

TEST_F(Reader, AnAnswerNameWithoutADotIsFetchedOnceUnderItsSwfName)
{
    // "01_a_b_c_d_5_NoDot" gives the answer name "14swf", whose SWF name is "swf".
    const QString served = site().root() + "/swf/swf";
    ASSERT_TRUE(QFile::copy(
        gbk::toPath(gbk::fromPath(site().root()) + "/swf/" + site::PaperSwfName(paper(false).fullName)), served));
    page->ShowAnswer("NoDot", "01_a_b_c_d_5_NoDot", "1");
    const bool shown = WaitUntil([&] { return movie() == appFile("swf/swf"); });
    QFile::remove(served);
    ASSERT_TRUE(shown);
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
    page->ShowAnswer(shown.name, shown.fullName, "7");
    ASSERT_TRUE(WaitUntil([&] { return !browser.opened.empty(); }));
    EXPECT_EQ(browser.opened.front(), reader::AnswerSearchUrl(reader::kDefaultAnswerSearch, shown.name));
    EXPECT_TRUE(swfFolder().isEmpty());
    EXPECT_EQ(requests.readPageShown, 0);

    browser.opened.clear();
    page->ShowAnswer(shown.name, "14_a_b_c_d_1_answer.doc", "7");
    EXPECT_EQ(browser.opened.size(), 1u) << "an answer sheet's answers are searched at once";
}

TEST_F(Reader, SpacesBecomePercentTwentyInNameAddressAndFile)
{
    QTemporaryDir siteDir;
    QDir(siteDir.path()).mkpath("swf");
    ASSERT_TRUE(QFile::copy(appFile("data/sorry.swf"), siteDir.filePath("swf/14_a_b_c_d_my paper.swf")));
    testsite::TestSite spaced(siteDir.path());
    reader::TuFrmRead spacedPage(appDir, core::Site::FromHost(spaced.host()), requests);
    spacedPage.ShowAnswer("my paper", "01_a_b_c_d_96_my paper.doc", "96");
    ASSERT_TRUE(WaitUntil([&] { return spacedPage.player()->movie() == appFile("swf/14_a_b_c_d_my%20paper.swf"); }));
    EXPECT_EQ(spaced.requests().back().rawPath, "/swf/14_a_b_c_d_my%20paper.swf");
    EXPECT_EQ(swfFolder(), QStringList {"14_a_b_c_d_my%20paper.swf"});

    // A paper keeps its spaces on the disk, in the read list and in the statistics.
    ASSERT_TRUE(QFile::copy(
        appFile("data/sorry.swf"), siteDir.filePath(QString::fromUtf8("swf/01_a_b_c_d_96_my paper年.swf"))));
    std::vector<std::string> reported;
    QObject::connect(
        &spacedPage, &reader::TuFrmRead::swfRead, [&](const std::string &sent) { reported.push_back(sent); });
    const std::string paper = gbk::literal("01_a_b_c_d_96_my paper年.doc");
    spacedPage.OpenShiTi(paper, "96");
    const QString played = gbk::toPath(appDir + "swf/" + gbk::literal("01_a_b_c_d_96_my paper年.swf"));
    ASSERT_TRUE(WaitUntil([&] { return spacedPage.player()->movie() == played; }));
    EXPECT_EQ(spaced.requests().back().rawPath, "/swf/01_a_b_c_d_96_my%20paper%C4%EA.swf");
    EXPECT_TRUE(QFile::exists(played));
    EXPECT_EQ(requests.read, std::vector<std::string> {gbk::literal("my paper年")});
    EXPECT_EQ(reported, std::vector<std::string> {paper});
}

TEST_F(Reader, SiteNamesThatAreNoPlainNamesWriteNothing)
{
    page->OpenShiTi("01_a_b_c_d_1_x\\..\\y.doc", "1");
    EXPECT_EQ(movie(), appFile("data/sorry.swf"));
    page->ShowAnswer("y", "01_a_b_c_d_1_x\\y.doc", "1");
    EXPECT_EQ(browser.opened.size(), 1u) << "treated as an answer the site does not have";
    QTest::qWait(50);
    EXPECT_TRUE(site().requests().empty());
    EXPECT_TRUE(swfFolder().isEmpty());
}

TEST_F(Reader, RightClickShowsOnlyTheReadersMenu)
{
    EXPECT_FALSE(page->flashPop()->actions().value(3)->isEnabled()) << "nothing to download before a paper";
    QTest::mousePress(page->player(), Qt::RightButton, {}, QPoint(40, 40));
    ASSERT_TRUE(WaitUntil([&] { return page->flashPop()->isVisible(); }));
    QStringList captions;
    for (QAction *action : page->flashPop()->actions())
        captions << action->text();
    EXPECT_EQ(captions,
        (QStringList {
            QString::fromUtf8("全屏模式"), QString::fromUtf8("普通模式"), QString(), QString::fromUtf8("下载该试题")}));
    int menus = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        menus += qobject_cast<QMenu *>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(menus, 1);
    page->flashPop()->close();
}

TEST_F(Reader, FullScreenAndBackKeepsPageAndZoom)
{
    const site::Paper &shown = paper(false);
    page->OpenShiTi(shown.fullName, "9");
    ASSERT_TRUE(WaitUntil([&] { return movie() == appFile("swf/" + site::PaperSwfName(shown.fullName)); }));
    ASSERT_GE(page->player()->pageCount(), 2) << "a paper of several pages";

    core::Configuration config(appDir);
    gui::TuFrmMain window(appDir, core::Site::FromHost(site().host()), config);
    reader::TuFrmRead *reader = page.release();
    window.SetPages(new QWidget, new QWidget, reader, new QWidget);
    QObject::connect(reader, &reader::TuFrmRead::fullScreenRequested, &window, &gui::TuFrmMain::EnterFullScreen);
    QObject::connect(reader, &reader::TuFrmRead::normalModeRequested, &window, &gui::TuFrmMain::LeaveFullScreen);
    window.show();
    reader->player()->goToPage(2);
    reader->player()->setZoomToWidth(true);

    reader->flashPop()->actions().value(0)->trigger();
    EXPECT_TRUE(reader->isWindow());
    EXPECT_EQ(reader->player()->page(), 2);
    reader->flashPop()->actions().value(1)->trigger();
    EXPECT_FALSE(reader->isWindow());
    EXPECT_TRUE(window.tsReadCenter()->isAncestorOf(reader));

    window.EnterFullScreen();
    reader->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(reader));
    QTest::keyClick(reader->player(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reader->isWindow(); })) << "ESC brings the reader back";
    EXPECT_EQ(reader->player()->page(), 2);
    EXPECT_TRUE(reader->player()->zoomToWidth());
    EXPECT_EQ(reader->player()->movie(), appFile("swf/" + site::PaperSwfName(shown.fullName)));

    // The client-wide ESC leaves the key to the focused widget too: the find bar closes on it.
    window.ShowPage(gui::TuFrmMain::Page::ReadCenter);
    reader->player()->openFindBar();
    ASSERT_TRUE(reader->player()->findBarOpen());
    auto *findEdit = reader->player()->findChild<QLineEdit *>();
    ASSERT_NE(findEdit, nullptr);
    QTest::keyClick(findEdit, Qt::Key_Escape);
    EXPECT_FALSE(reader->player()->findBarOpen());
}

#include "reader_test.moc"
