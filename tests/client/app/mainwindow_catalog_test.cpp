/*
 * Runs the whole client on an installation in a temporary directory to check the catalog end to
 * end. One test serves a test site and another has no site host at all. Each test starts
 * app::Application with a presence receiver and waits on the GUI through WaitUntil. Between them
 * they check the category file replaced on disk while the running tree keeps the old one,
 * search-box queries and their cache-first listing, each leaf fetched once with its count, and
 * running on the cache alone. Each test ends by resetting the application itself.
 */
#include "client/app/application.h"
#include "client/gui/mainwindow/frmmain.h"
#include "client/gui/pages/catalog/catalogmodels.h"
#include "client/gui/pages/catalog/frmshiti.h"
#include "client/gui/pages/reader/frmread.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/http.h"
#include "common/profile.h"
#include "pmcode/pmcode.hpp"
#include "site/generator.h"
#include "site/testsite.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/support/presencereceiver.h"
#include "tests/support/shownpapers.h"
#include "tests/support/sitefiles.h"
#include "tests/support/testinstance.h"
#include "tests/support/waiting.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The application's side of the catalog: the category file refreshed once after start-up,
// for the next start, and the search box.
TEST(MainWindowCatalog, RefreshesTheCategoryFileAndSearchesFromTheSearchBox)
{
    // The site serves a new category file, one newest page and one document whose name the search
    // should find.
    QTemporaryDir siteDir;
    const std::string newCategories = CategoryFileBytes("新分类");
    // The name is GBK bytes, matching how ShownNames reports names.
    const std::string found = "01_01_011_000_000_12_" + gbk::literal("数学第1套") + ".doc";
    Put(siteDir.path(), "update/PMClass.tmp", newCategories);
    Put(siteDir.path(), "soft/new/index_1.html", Page({"01_01_000_000_000_1_Newest.doc"}));
    Put(siteDir.path(), "doc/" + found, "document");
    testsite::TestSite site(siteDir.path());
    QTemporaryDir app;
    for (const char *folder : {"data", "list", "doc", "swf"})
        QDir(app.path()).mkpath(folder);
    // The installation starts with an old category file, so its replacement can be seen.
    files::writeFileAtomically(app.filePath("PMClass.pmk"), CategoryFileBytes("旧分类"));
    {
        // The profile is written in its own scope, before the application starts. The server
        // address is stored in base64, and FristRun is false so the first-run path is skipped.
        profile::ProfileFile config(app.filePath("Config.ini"));
        config.writeString("Config", "ServerIP", pmcode::base64Encode(site.host()));
        config.writeBool("SetUp", "FristRun", false);
    }

    PresenceReceiver receiver;
    auto application = std::make_unique<app::Application>(
        app::Application::Options {core::Installation::portable(app.path()), receiver.port(), TestInstanceName()});
    ASSERT_TRUE(application->Start());
    gui::TuFrmMain *window = application->mainWindow();
    gui::TuFrmShiTi &catalogView = *application->catalogView();
    // The fetched file replaces PMClass.pmk and is also kept as PMClass.tmp.
    ASSERT_TRUE(WaitUntil([&] { return files::readFile(app.filePath("PMClass.pmk")) == newCategories; }));
    EXPECT_EQ(files::readFile(app.filePath("PMClass.tmp")), newCategories);
    EXPECT_TRUE(
        catalogView.categories()->cell(catalogView.categories()->childAt(0), 0).starts_with(gbk::literal("旧分类")))
        << "the running catalog keeps its categories";
    ASSERT_TRUE(WaitUntil([&] { return ShownNames(catalogView) == std::vector<std::string> {"Newest"}; }));

    // The search starts from another page, so the switch to the catalog page can be checked.
    window->pages()->setCurrentWidget(window->tsMyShiTi());
    const QString words = QString::fromUtf8("数学 第1套");
    window->searchBox()->setText(words);
    emit window->searchBox()->returnPressed();
    EXPECT_EQ(window->pages()->currentWidget(), window->tsShiTi());
    ASSERT_TRUE(
        WaitUntil([&] { return ShownNames(catalogView) == std::vector<std::string> {gbk::literal("数学第1套")}; }));
    // The query holds the words as GBK, percent-encoded.
    EXPECT_EQ(site.requests().back().rawQuery, "act=topic&keyword=" + http::percentEncode(gbk::fromQString(words)));

    // The fetch count is taken first, so clearing the search can be shown to cost exactly one
    // fetch.
    const size_t newestFetches = site.requestCount("/soft/new/index_1.html");
    std::vector<std::vector<std::string>> shown;
    QObject::connect(
        &catalogView.catalog(), &catalog::Catalog::papersShown, [&] { shown.push_back(ShownNames(catalogView)); });
    window->searchBox()->clear();
    emit window->searchBox()->returnPressed();
    // An empty search shows the newest list twice, first from the cache and then as fetched.
    ASSERT_TRUE(WaitUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>> {{"Newest"}, {"Newest"}}))
        << "the cached newest page, then the fresh one";
    EXPECT_EQ(site.requestCount("/soft/new/index_1.html"), newestFetches + 1);
    application.reset();
}

namespace {

// The client over the installation in app, not on its first run, started up.
std::unique_ptr<app::Application> startedClient(const QTemporaryDir &app, const PresenceReceiver &receiver)
{
    // Only FristRun is written here, and EXPECT is used because a helper that returns a value
    // cannot ASSERT.
    profile::ProfileFile(app.filePath("Config.ini")).writeBool("SetUp", "FristRun", false);
    auto application = std::make_unique<app::Application>(
        app::Application::Options {core::Installation::portable(app.path()), receiver.port(), TestInstanceName()});
    EXPECT_TRUE(application->Start());
    return application;
}

// The category named by a path, as the catalog's tree shows it.
std::string ShownCategory(const gui::TuFrmShiTi &view, const std::string &path)
{
    // Searches the tree row by row; an unknown path gives an empty string, which then fails the
    // comparison.
    const gui::CatalogCategoryModel &tree = *view.categories();
    for (const core::RowHandle &row : tree.flatRows())
        if (tree.categoryAt(row)->path == path)
            return gbk::fromQString(tree.indexOf(row).data().toString());
    return {};
}

} // namespace

// A first start with an empty list cache: the leaves are fetched on the loaded tree, whenever the
// window happens to be mapped, and their counts show what was fetched.
TEST(MainWindowCatalog, AFreshStartFetchesEveryLeafOnceAndCountsItsPapers)
{
    testsite::TestSite site(site::Profile::Tiny);
    QTemporaryDir app;
    site::install(site.root(), app.path(), site.host(), false);
    PresenceReceiver receiver;
    auto application = startedClient(app, receiver);
    gui::TuFrmShiTi &catalogView = *application->catalogView();
    bool counted = false;
    // Connected before waiting, so a signal sent early in start-up is not missed.
    QObject::connect(&catalogView, &gui::TuFrmShiTi::countsShown, [&] { counted = true; });
    ASSERT_TRUE(WaitUntil([&] { return counted; }));

    const std::vector<const site::Category *> leaves = site.catalog().leaves();
    ASSERT_FALSE(leaves.empty());
    for (const site::Category *leaf : leaves) {
        // Each leaf's first list page is fetched exactly once, and its label reads "name(count)".
        EXPECT_EQ(site.requestCount("/soft/" + leaf->path() + "list_1.html"), 1u) << leaf->path();
        const std::string counted = leaf->name + "(" + std::to_string(leaf->papers.size()) + ")";
        EXPECT_EQ(ShownCategory(catalogView, leaf->path()), counted) << leaf->path();
    }
    application.reset();
}

// Without a site host nothing is requested: the catalog shows its cache and says why it stays
// old, a search finds the cached titles that hold its words and says where they come from, and a
// paper not on disk plays the fallback movie at once.
TEST(MainWindowCatalog, WithoutASiteHostTheClientRunsOnItsCacheAndSaysSo)
{
    // No Config.ini is written here, so the client has no site host.
    QTemporaryDir app;
    for (const char *folder : {"data", "list", "doc", "swf"})
        QDir(app.path()).mkpath(folder);
    files::writeFileAtomically(app.filePath("PMClass.pmk"), CategoryFileBytes("分类"));
    // The cached newest page stands in the data folder.
    Put(app.path(), "data/newweb.dat", Page({"01_01_000_000_000_1_Cached.doc"}));
    PresenceReceiver receiver;
    auto application = startedClient(app, receiver);
    gui::TuFrmShiTi &catalogView = *application->catalogView();
    ASSERT_TRUE(WaitUntil([&] { return ShownNames(catalogView) == std::vector<std::string> {"Cached"}; }));
    EXPECT_TRUE(catalogView.listNote()->isVisible());
    EXPECT_TRUE(catalogView.listNote()->text().startsWith(QString::fromUtf8("未设置服务器地址")));

    QLineEdit *searchBox = application->mainWindow()->searchBox();
    searchBox->setText("x");
    emit searchBox->returnPressed();
    EXPECT_TRUE(WaitUntil([&] { return ShownNames(catalogView).empty(); })) << "no cached title holds the word";
    // "cach" matches "Cached" only when case is ignored, so this also checks that the search
    // ignores case.
    searchBox->setText("cach");
    emit searchBox->returnPressed();
    EXPECT_TRUE(WaitUntil([&] { return ShownNames(catalogView) == std::vector<std::string> {"Cached"}; }));
    EXPECT_TRUE(catalogView.listNote()->text().contains(QString::fromUtf8("本地缓存")));

    gui::TuFrmRead &readView = *application->readView();
    // A paper of 1 KB that is not on disk plays data/sorry.swf from the installation.
    core::PaperRef absent;
    absent.fullName = QStringLiteral("01_01_000_000_000_1_Absent.doc");
    absent.sizeKB = 1;
    readView.OpenShiTi(absent);
    EXPECT_EQ(readView.document().movie().path(), app.filePath("data/sorry.swf"));
    application.reset();
}
