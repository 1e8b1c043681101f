/*
 * Tests TuFrmShiTi, the catalog page, built over a catalog::Catalog. It shows a category tree read
 * from a tree-list file, and a paper list filled from per-category cache files, the site's newest
 * page or a search. Each test sets up a temporary test site and a portable installation in fixture
 * members, makes the catalog and the view, and drives them through popup commands, mouse clicks
 * and direct calls. Fetches run as jobs on jobs::Runner and their results arrive through the Qt
 * event loop, so tests wait with settled() or WaitUntil before checking. Category and paper names
 * are GBK std::strings, built from UTF-8 literals with lit().
 */
#include "client/core/catalog/catalog.h"
#include "client/core/catalog/listpages.h"
#include "client/core/configuration.h"
#include "client/core/iconcell.h"
#include "client/core/pagerequests.h"
#include "client/gui/pages/catalog/catalogmodels.h"
#include "client/gui/pages/catalog/frmshiti.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/jobs.h"
#include "common/profile.h"
#include "formats/treelistio.h"
#include "pmcode/pmcode.hpp"
#include "site/testsite.h"
#include "tests/support/recordedrequests.h"
#include "tests/support/shownpapers.h"
#include "tests/support/sitefiles.h"
#include "tests/support/waiting.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using gui::CatalogCategoryModel;
using gui::CatalogPaperModel;
using gui::TuFrmShiTi;

namespace {

// Converts a UTF-8 literal to the GBK bytes that the catalog stores and compares.
std::string lit(const char *utf8)
{
    return gbk::literal(utf8);
}

// Builds a full paper file name from a fixed prefix, the name and ".doc". ShownNames yields only
// the name part, for example "One" for paper("One").
std::string paper(const char *name)
{
    return std::string("01_01_011_001_000_12_") + name + ".doc";
}

// The category file: groups and leaves from depth one to four. Groups carry paths too,
// which must never be fetched.
void writeCategoryFile(const QString &path)
{
    // There are nine rows. A row is a group when the next row is deeper. That leaves four leaves,
    // the same as kLeafPaths; the five groups are kGroupPaths.
    const struct {
        int depth;
        const char *name;
        const char *path;
    } nodes[] = {
        {0, "高考", "01/"},
        {1, "数学", "01/011/"},
        {2, "北京", "01/011/001/"},
        {2, "上海", "01/011/002/"},
        {0, "中考", "02/"},
        {0, "考研", "03/"},
        {1, "英语", "03/031/"},
        {2, "2020", "03/031/0311/"},
        {3, "一月", "03/031/0311/03111/"},
    };
    std::vector<treelist::Row> rows;
    for (const auto &node : nodes) {
        treelist::Row row;
        row.depth = node.depth;
        row.cells = {lit(node.name), node.path};
        rows.push_back(row);
    }
    // Two cells per row: the GBK name and the category path.
    treelist::writeFile(path, treelist::fromRows(2, treelist::kPlainMask, rows));
}

using testsupport::RecordedRequests;

// A catalog and the page that shows it, gone in that order.
struct Shown {
    std::unique_ptr<catalog::Catalog> catalog;
    std::unique_ptr<TuFrmShiTi> view;

    TuFrmShiTi *operator->() const { return view.get(); }
    TuFrmShiTi &operator*() const { return *view; }
    TuFrmShiTi *get() const { return view.get(); }
    void reset()
    {
        view.reset();
        catalog.reset();
    }
};

// The leaf and group paths follow from the rows of writeCategoryFile and must change with them.
const std::vector<std::string> kLeafPaths = {"01/011/001/", "01/011/002/", "02/", "03/031/0311/03111/"};
const std::vector<std::string> kGroupPaths = {"01/", "01/011/", "03/", "03/031/", "03/031/0311/"};

} // namespace

// Members are initialised in declaration order, and later ones use earlier ones: site uses
// siteDir, installation uses app, config uses installation. Reordering them breaks construction.
class CatalogView : public ::testing::Test {
protected:
    QTemporaryDir siteDir;
    testsite::TestSite site {siteDir.path()};
    QTemporaryDir app;
    core::Installation installation = core::Installation::portable(app.path());
    core::Site siteInfo = core::Site::fromHost(site.host());
    core::Configuration config {installation};
    RecordedRequests requests;
    jobs::Runner jobs;

    void SetUp() override
    {
        for (const char *folder : {"data", "list", "doc", "swf"})
            QDir(app.path()).mkpath(folder);
        writeCategoryFile(app.filePath("PMClass.pmk"));
        // The configuration stores the server address base64-encoded.
        config->ServerIP = pmcode::base64Encode(site.host());
        config->ServerListURL = siteInfo.base.soft;
    }

    // Cancelling every job before the members are destroyed keeps running fetches from outliving
    // the site and installation they use.
    void TearDown() override { jobs.cancelAllAndWait(); }

    // Once every job has ended and its result arrived, also the jobs those results started.
    bool settled()
    {
        // A result delivered by processEvents can start another job, so waiting and delivering are
        // repeated four times to cover such chains. It always returns true so it can sit inside
        // ASSERT_TRUE.
        for (int round = 0; round < 4; ++round) {
            jobs.waitForIdle();
            QApplication::processEvents();
        }
        return true;
    }

    Shown viewOf(const core::Site &siteShown)
    {
        Shown shown;
        shown.catalog = std::make_unique<catalog::Catalog>(installation, siteShown, jobs);
        shown.view = std::make_unique<TuFrmShiTi>(*shown.catalog, config, requests);
        return shown;
    }

    // A view as start-up makes it, not shown, with the newest list fetched.
    Shown loadedView()
    {
        Shown shown = viewOf(siteInfo);
        shown->LoadCategories();
        EXPECT_TRUE(settled());
        return shown;
    }

    void put(const std::string &path, const std::string &bytes) { Put(siteDir.path(), path, bytes); }

    // Writes a list page with these full names as the category's cache file, which is the same
    // form as a fetched page.
    void cache(const std::string &categoryPath, const std::vector<std::string> &fullNames)
    {
        files::writeFileAtomically(installation.listCacheFile(categoryPath), Page(fullNames));
    }

    // A linear search over all flat rows; it returns an invalid index when no row has the path.
    static QModelIndex categoryIndex(const TuFrmShiTi &view, const std::string &path)
    {
        for (const core::RowHandle &row : view.categories()->flatRows()) {
            if (view.categories()->categoryAt(row)->path == path)
                return view.categories()->indexOf(row);
        }
        return {};
    }

    // expandAll makes deep rows visible, so they can be made current and clicked.
    static void focusCategory(TuFrmShiTi &view, const std::string &path)
    {
        view.tlShiTiClass()->expandAll();
        view.tlShiTiClass()->setCurrentIndex(categoryIndex(view, path));
    }

    // Finds the action by object name; the name must exist in the menu.
    static void trigger(QMenu *menu, const char *name) { menu->findChild<QAction *>(name)->trigger(); }

    // A cached category's papers, once the worker reading them has filled the list.
    void showCached(TuFrmShiTi &view, const std::string &path)
    {
        view.ShowCachedCategory(path);
        ASSERT_TRUE(settled());
    }
};

TEST_F(CatalogView, LoadsTheCategoryFileAndWithoutOneStillOpensTheNewestList)
{
    put("soft/new/index_1.html", Page({paper("Newest")}));
    {
        auto view = loadedView();
        EXPECT_EQ(view->categories()->flatRows().size(), 9u);
        EXPECT_EQ(view->catalog().leafPaths(), kLeafPaths);
        EXPECT_EQ(ShownNames(*view), std::vector<std::string> {"Newest"});
    }
    // The empty string stands for no category file at all; the other value is a file with text
    // that is not a tree list. Either way the tree is empty, yet the newest list still opens.
    for (const char *broken : {"", "not a tree-list file"}) {
        QFile::remove(app.filePath("PMClass.pmk"));
        if (*broken)
            files::writeFileAtomically(app.filePath("PMClass.pmk"), broken);
        auto view = loadedView();
        EXPECT_EQ(view->categories()->rowCount(), 0) << broken;
        EXPECT_EQ(ShownNames(*view), std::vector<std::string> {"Newest"}) << broken;
    }
}

TEST_F(CatalogView, DoubleClickedLeafShowsItsCachedPapers)
{
    cache("01/011/001/", {paper("One"), paper("Two")});
    cache("03/031/0311/03111/", {paper("Deep")});
    cache("01/", {paper("GroupTrap")});
    auto view = loadedView();
    view->resize(800, 600);
    view->show();
    ASSERT_TRUE(settled());

    // A single click first makes the row current, then the double click opens it.
    const auto doubleClick = [&](const std::string &path) {
        focusCategory(*view, path);
        QTreeView *tree = view->tlShiTiClass();
        const QRect cell = tree->visualRect(categoryIndex(*view, path));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // The group 01/ has a cache file, but double-clicking it keeps the previous list. 02/ has no
    // cache, so it shows an empty list.
    const struct {
        const char *path;
        std::vector<std::string> shown;
    } steps[] = {
        {"01/011/001/", {"One", "Two"}}, {"01/", {"One", "Two"}}, // a group shows nothing new
        {"03/031/0311/03111/", {"Deep"}}, // depth four like depth one
        {"02/", {}}, // no cache file: empty list
    };
    for (const auto &step : steps) {
        doubleClick(step.path);
        ASSERT_TRUE(settled());
        EXPECT_EQ(ShownNames(*view), step.shown) << step.path;
    }
}

TEST_F(CatalogView, RefreshOfOneCategoryFetchesStoresAndShows)
{
    put("soft/01/011/002/list_1.html", Page({paper("Fresh")}));
    cache("01/011/002/", {paper("Stale")});
    auto view = loadedView();
    focusCategory(*view, "01/011/002/");
    // N11 refreshes the focused category: it fetches the category's list_1.html, replaces the
    // cache file and shows the papers.
    trigger(view->pmShiTiClass(), "N11");
    ASSERT_TRUE(WaitUntil([&] { return ShownNames(*view) == std::vector<std::string> {"Fresh"}; }));
    EXPECT_EQ(files::readFile(installation.listCacheFile("01/011/002/")), Page({paper("Fresh")}));

    const std::string listPage = "/soft/01/011/002/list_1.html";
    // The page now holds "Newer", so a fault that did not take hold would overwrite the "Fresh"
    // cache and fail the check.
    put("soft/01/011/002/list_1.html", Page({paper("Newer")}));
    const std::function<void()> faults[] = {
        [&] { site.failWith(listPage, 500); },
        [&] { site.redirect(listPage, "/soft/02/list_1.html"); },
        [&] { site.cutShort(listPage, 100); },
        [&] { site.dropConnection(listPage); },
    };
    // Before each fault, 02/ is shown with no cache, giving an empty list; a failed refresh must
    // leave that list and the old cache as they were. A redirect to another list counts as a
    // failure too.
    for (const auto &fault : faults) {
        fault();
        view->ShowCachedCategory("02/");
        ASSERT_TRUE(settled()) << "the list shows 02/ before the refresh";
        trigger(view->pmShiTiClass(), "N11");
        ASSERT_TRUE(settled());
        EXPECT_EQ(ShownNames(*view), std::vector<std::string> {}) << "a failed refresh leaves the list";
        EXPECT_EQ(files::readFile(installation.listCacheFile("01/011/002/")), Page({paper("Fresh")}));
    }
    // Only the one cache file remains in the list folder, so no failed fetch left a partial or
    // hidden file behind.
    EXPECT_EQ(QDir(app.filePath("list")).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";

    // Refreshing a group makes no request for its own page.
    focusCategory(*view, "01/011/");
    trigger(view->pmShiTiClass(), "N11");
    ASSERT_TRUE(settled());
    EXPECT_EQ(site.requestCount("/soft/01/011/list_1.html"), 0u);
}

TEST_F(CatalogView, StartUpRefreshFetchesEveryLeafAndNoGroupAndShowingStartsNothing)
{
    // Pages exist for groups as well, so a wrongly fetched group page would show up in the counts.
    for (const std::string &leaf : kLeafPaths)
        put("soft/" + leaf + "list_1.html", Page({paper("Leaf")}));
    for (const std::string &group : kGroupPaths)
        put("soft/" + group + "list_1.html", Page({paper("Group")}));
    // 02/ answers 404, and its cache "Kept" must survive unchanged.
    site.failWith("/soft/02/list_1.html", 404);
    cache("02/", {paper("Kept")});
    auto view = loadedView();
    view->show();
    view->startUpRefresh();
    ASSERT_TRUE(settled());
    for (const std::string &leaf : kLeafPaths)
        EXPECT_EQ(site.requestCount("/soft/" + leaf + "list_1.html"), 1u) << leaf;
    for (const std::string &group : kGroupPaths)
        EXPECT_EQ(site.requestCount("/soft/" + group + "list_1.html"), 0u) << group;
    EXPECT_EQ(files::readFile(installation.listCacheFile("01/011/001/")), Page({paper("Leaf")}));
    EXPECT_EQ(files::readFile(installation.listCacheFile("02/")), Page({paper("Kept")}));
    EXPECT_EQ(ShownNames(*view), std::vector<std::string> {}) << "the paper list is not touched";
}

TEST_F(CatalogView, NewestListShowsTheCacheFirstThenTheFreshPageAndKeepsTheCacheOnFailure)
{
    auto view = loadedView();
    const std::string newest = siteInfo.base.soft + "new/index_1.html";
    files::writeFileAtomically(installation.newestListCache(), Page({paper("Cached")}));
    put("soft/new/index_1.html", Page({paper("Fresh")}));
    std::vector<std::vector<std::string>> shown;
    // Records the list at each papersShown signal. Two are expected: the cached page first, then
    // the fresh one.
    QObject::connect(&view->catalog(), &catalog::Catalog::papersShown, [&] { shown.push_back(ShownNames(*view)); });
    view->ShowWebList(newest);
    ASSERT_TRUE(WaitUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>> {{"Cached"}, {"Fresh"}}));
    EXPECT_EQ(files::readFile(installation.newestListCache()), Page({paper("Fresh")}));

    // A 503 reply and a page that never finishes both leave the shown list and the cache at
    // "Fresh".
    for (const bool endless : {false, true}) {
        endless ? site.endless("/soft/new/index_1.html") : site.failWith("/soft/new/index_1.html", 503);
        view->ShowWebList(newest);
        ASSERT_TRUE(settled());
        EXPECT_EQ(ShownNames(*view), std::vector<std::string> {"Fresh"}) << "endless " << endless;
        EXPECT_EQ(files::readFile(installation.newestListCache()), Page({paper("Fresh")})) << "endless " << endless;
    }
}

TEST_F(CatalogView, EveryRowOfALongListSharesOneCopyOfEachIcon)
{
    // With 5000 rows, each row's icon bytes must point at the same data as row 0's, so the rows
    // share one buffer instead of holding copies.
    constexpr int kPapers = 5000;
    std::vector<std::string> names;
    for (int k = 0; k < kPapers; ++k)
        names.push_back(paper(("P" + std::to_string(k)).c_str()));
    put("soft/new/index_1.html", Page(names));
    auto view = loadedView();
    ASSERT_EQ(view->papers()->rowCount(), kPapers);
    for (const int column : {CatalogPaperModel::kRead, CatalogPaperModel::kDownload, CatalogPaperModel::kAnswer}) {
        const QByteArray first = view->papers()->index(0, column).data(core::GridModel::IconBytesRole).toByteArray();
        ASSERT_FALSE(first.isEmpty());
        for (int row = 1; row < kPapers; ++row) {
            const QModelIndex at = view->papers()->index(row, column);
            ASSERT_EQ(at.data(core::GridModel::IconBytesRole).toByteArray().constData(), first.constData())
                << "row " << row << ", column " << column;
        }
    }
}

// A page far longer than any the site lists brings its first kMaxPapers papers, and the
// list says it left the rest out; the next normal page takes the note away.
TEST_F(CatalogView, AHugePageIsCutAndTheListSaysSo)
{
    std::vector<std::string> names;
    // Five more papers than kMaxPapers. Rows stop at kMaxPapers, so the last one shown is "P"
    // followed by kMaxPapers - 1.
    for (std::size_t k = 0; k < catalog::kMaxPapers + 5; ++k)
        names.push_back(paper(("P" + std::to_string(k)).c_str()));
    put("soft/new/index_1.html", Page(names));
    auto view = loadedView();
    view->resize(800, 600);
    view->show();
    EXPECT_EQ(std::size_t(view->papers()->rowCount()), catalog::kMaxPapers);
    EXPECT_EQ(ShownNames(*view).back(), "P" + std::to_string(catalog::kMaxPapers - 1));
    EXPECT_TRUE(view->listNote()->isVisible());
    EXPECT_TRUE(view->listNote()->text().contains(QString::number(catalog::kMaxPapers)));

    // A normal page afterwards shows all its papers and hides the note.
    put("soft/new/index_1.html", Page({paper("Short")}));
    view->ShowWebList(siteInfo.base.soft + "new/index_1.html");
    ASSERT_TRUE(settled());
    EXPECT_EQ(ShownNames(*view), std::vector<std::string> {"Short"});
    EXPECT_FALSE(view->listNote()->isVisible());
}

TEST_F(CatalogView, SearchSendsTheWordsAsPercentEncodedGbkAndAFailureShowsTheCachedTitlesThatMatch)
{
    auto view = loadedView();
    QTemporaryDir searchDir;
    // The search site is a separate TestSite whose doc folder holds the files; a hit shows the
    // name part of the matching file.
    const std::string found = "01_01_011_000_000_12_" + lit("高考数学&1+1#%真题") + ".doc";
    Put(searchDir.path(), "doc/" + found, "document");
    Put(searchDir.path(), "doc/" + paper("Other"), "document");
    testsite::TestSite searchSite(searchDir.path());
    const std::string address = "http://" + searchSite.host() + "/soft/search.asp?act=topic&keyword=";

    const std::string words = lit("高考 数学&1+1#%");
    view->ShowSearchList(address + words, gbk::toQString(words));
    ASSERT_TRUE(WaitUntil([&] { return ShownNames(*view) == std::vector<std::string> {lit("高考数学&1+1#%真题")}; }));
    const site::RequestRecord search = searchSite.requests().back();
    // The words go out as GBK, percent-encoded: the non-ASCII bytes as %XX pairs, the space as
    // %20, & as %26, + as %2B, # as %23 and % as %25.
    EXPECT_EQ(search.rawQuery, "act=topic&keyword=%B8%DF%BF%BC%20%CA%FD%D1%A7%261%2B1%23%25");

    EXPECT_FALSE(view->listNote()->isVisibleTo(view.get()));

    // After a failed search, the cached titles are searched instead. "x" matches "Cached X paper",
    // so the match ignores case, while "Other" holds no x. The note that names the local cache
    // then becomes visible.
    searchSite.failWith("/soft/search.asp", 500);
    view->ShowSearchList(address + "x", "x");
    ASSERT_TRUE(WaitUntil([&] { return ShownNames(*view).empty(); })) << "nothing cached holds the words";

    cache("01/011/001/", {paper("Cached X paper"), paper("Other")});
    view->ShowSearchList(address + "x", "x");
    ASSERT_TRUE(WaitUntil([&] { return ShownNames(*view) == std::vector<std::string> {"Cached X paper"}; }));
    EXPECT_TRUE(view->listNote()->text().contains(QString::fromUtf8("本地缓存")));
    EXPECT_TRUE(view->listNote()->isVisibleTo(view.get()));

    put("soft/new/index_1.html", Page({paper("Fresh")}));
    view->ShowWebList(siteInfo.base.soft + "new/index_1.html");
    ASSERT_TRUE(WaitUntil([&] { return ShownNames(*view) == std::vector<std::string> {"Fresh"}; }));
    EXPECT_FALSE(view->listNote()->isVisibleTo(view.get())) << "a list from the site says nothing of the cache";
}

// The site answers the newest page, or fails a search, only after the user asked for a category.
TEST_F(CatalogView, TheListAskedForLastStaysWhateverArrivesLater)
{
    using namespace std::chrono_literals;
    auto view = loadedView();
    cache("02/", {paper("Asked last")});
    cache("01/011/001/", {paper("Cached X paper")});
    put("soft/new/index_1.html", Page({paper("Late")}));
    // Both late answers take 500 ms. The search page does not exist, so that request fails late.
    // In each round the cached category is asked for after the late list, and settled() waits past
    // the late answer.
    site.delay("/soft/new/index_1.html", 500ms);
    site.delay("/soft/search.asp", 500ms); // no such page: the search fails
    const std::function<void()> lateLists[] = {
        [&] { view->ShowWebList(siteInfo.base.soft + "new/index_1.html"); },
        [&] { view->ShowSearchList(site.url("/soft/search.asp?act=topic&keyword=x"), "x"); },
    };
    for (const auto &askLate : lateLists) {
        askLate();
        view->ShowCachedCategory("02/");
        ASSERT_TRUE(settled());
        EXPECT_EQ(ShownNames(*view), std::vector<std::string> {"Asked last"});
        // The failed search would show the cache note if it were taken up; the note staying hidden
        // shows that it was ignored.
        EXPECT_FALSE(view->listNote()->isVisibleTo(view.get()));
    }
}

TEST_F(CatalogView, WithoutASiteASearchShowsTheCachedTitlesThatMatch)
{
    cache("01/011/001/", {paper("Cached X paper"), paper("Other")});
    // An empty core::Site has no address to search, so the empty query goes straight to the cached
    // titles.
    Shown view = viewOf(core::Site {});
    view->ShowSearchList({}, "x");
    ASSERT_TRUE(WaitUntil([&] { return ShownNames(*view) == std::vector<std::string> {"Cached X paper"}; }));
    EXPECT_TRUE(view->listNote()->text().contains(QString::fromUtf8("本地缓存")));
}

TEST_F(CatalogView, CountsGoIntoTheCategoryNames)
{
    cache("01/011/001/", {paper("1"), paper("2"), paper("3"), paper("4"), paper("5")});
    cache("02/", {});
    auto view = loadedView();
    bool shown = false;
    QObject::connect(view.get(), &TuFrmShiTi::countsShown, [&] { shown = true; });
    // The counts come from a timer, so the test waits for countsShown.
    ASSERT_TRUE(WaitUntil([&] { return shown; })) << "the timer runs about a second after creation";

    std::vector<std::string> names, texts;
    std::vector<std::size_t> counts;
    for (const core::RowHandle &row : view->categories()->flatRows()) {
        names.push_back(view->categories()->cell(row, 0));
        const QModelIndex shownRow = view->categories()->indexOf(row);
        texts.push_back(gbk::fromQString(shownRow.data().toString()));
        counts.push_back(shownRow.data(CatalogCategoryModel::CountRole).toULongLong());
    }
    EXPECT_EQ(names,
        (std::vector<std::string> {lit("高考"), lit("数学"), lit("北京"), lit("上海"), lit("中考"), lit("考研"),
            lit("英语"), lit("2020"), lit("一月")}))
        << "the counts are no part of the names";
    // Leaves count the papers in their cache: 北京 has 5, while 上海 (no cache), 02/ (empty cache) and
    // 一月 have 0. Groups count their direct child categories, so 数学 with 北京 and 上海 shows 2, and 高考
    // with only 数学 shows 1.
    EXPECT_EQ(counts, (std::vector<std::size_t> {1, 2, 5, 0, 0, 1, 1, 1, 0}));
    const std::vector<std::string> expected = {lit("高考(1)"), lit("数学(2)"), lit("北京(5)"), lit("上海(0)"),
        lit("中考(0)"), lit("考研(1)"), lit("英语(1)"), lit("2020(1)"), lit("一月(0)")};
    EXPECT_EQ(texts, expected);
}

TEST_F(CatalogView, ExitWhileWorkersRunNeitherCrashesNorHangs)
{
    put("soft/new/index_1.html", Page({paper("Late")}));
    site.delay("/soft/new/index_1.html", std::chrono::milliseconds(500));
    auto view = loadedView();
    // Two fetches are pending when the view is destroyed. Settling then checks that the jobs still
    // end without touching the view.
    view->ShowWebList(siteInfo.base.soft + "new/index_1.html");
    view->ShowWebList(siteInfo.base.soft + "new/index_1.html");
    view.reset();
    ASSERT_TRUE(settled()) << "the jobs end without their view";

    auto again = loadedView();
    // The 3-second delay is longer than the 2.5-second limit below, so the timing check passes
    // only if cancelling stops the transfer instead of waiting for it.
    site.delay("/soft/new/index_1.html", std::chrono::milliseconds(3000));
    const std::size_t asked = site.requestCount("/soft/new/index_1.html");
    again->ShowWebList(siteInfo.base.soft + "new/index_1.html");
    ASSERT_TRUE(WaitUntil([&] { return site.requestCount("/soft/new/index_1.html") > asked; }));
    again.reset();
    QElapsedTimer waited;
    waited.start();
    jobs.cancelAllAndWait();
    EXPECT_LT(waited.elapsed(), 2500) << "quitting cancels the transfer under way";
}

TEST_F(CatalogView, MenusHaveTheirCommandsInOrder)
{
    catalog::Catalog shown(installation, siteInfo, jobs);
    TuFrmShiTi view(shown, config, requests);
    // Joins each action's object name and caption with "|", writing "-" for separators, so both
    // order and separators are compared.
    const auto captions = [](QMenu *menu) {
        QStringList items;
        for (QAction *action : menu->actions())
            items << (action->isSeparator() ? QString("-") : action->objectName() + " " + action->text());
        return items.join("|");
    };
    EXPECT_EQ(captions(view.pmShiTiInfo()),
        QString::fromUtf8(
            "N1 下载试题|N2 阅读试题|N3 查看答案|mnuExam 模拟考试|-|N7 下载选中|N6 全部选中|N5 刷新列表"));
    EXPECT_EQ(captions(view.pmShiTiClass()),
        QString::fromUtf8("N8 展开该分类|N9 展开全部分类|N13 闭合该分类|"
                          "N14 闭合全部分类|-|N11 更新该分类信息|"
                          "N12 更新所有分类信息|N15 测试"));
}

TEST_F(CatalogView, PaperRowsCheckBoxesAndCheckAll)
{
    cache("01/011/001/", {paper("One"), paper("Two")});
    auto view = loadedView();
    showCached(*view, "01/011/001/");
    core::GridModel &papers = *view->papers();
    const core::RowHandle first = papers.childAt(0);
    // The choose cell holds the strings "False" or "True", not a boolean.
    EXPECT_EQ(papers.cell(first, CatalogPaperModel::kChoose), "False");
    EXPECT_EQ(papers.cell(first, CatalogPaperModel::kSize), "12 KB");
    EXPECT_EQ(gbk::fromQString(view->catalog().papers()[0].fullName), paper("One"));
    for (const int icon : {CatalogPaperModel::kRead, CatalogPaperModel::kDownload, CatalogPaperModel::kAnswer})
        EXPECT_FALSE(core::iconFromString(papers.cell(first, icon)).isNull()) << icon;

    view->resize(800, 400);
    view->show();
    QTreeView *list = view->tlShiTiInfo();
    // The check box's rectangle is computed with the list's own style, so the click lands on the
    // indicator and not just on the cell.
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(list->model()->index(1, CatalogPaperModel::kChoose));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(papers.cell(papers.childAt(1), CatalogPaperModel::kChoose), "True");
    EXPECT_EQ(papers.cell(first, CatalogPaperModel::kChoose), "False");
    EXPECT_TRUE(view->catalog().papers()[1].ticked) << "the tick reached the catalog";
    EXPECT_FALSE(view->catalog().papers()[0].ticked);

    // N6 ticks every row.
    trigger(view->pmShiTiInfo(), "N6");
    EXPECT_EQ(papers.cell(first, CatalogPaperModel::kChoose), "True");
    EXPECT_EQ(papers.cell(papers.childAt(1), CatalogPaperModel::kChoose), "True");
}

TEST_F(CatalogView, IconClicksSwitchPagesAndShowTheNoticeWherePopupCommandsDoNot)
{
    cache("01/011/001/", {paper("One")});
    auto view = loadedView();
    QSignalSpy notices(view.get(), &TuFrmShiTi::downloadQueuedByIcon);
    // A reference to the counter in RecordedRequests, which each switch to the reading page
    // increments.
    int &readPageShown = requests.readPageShown;
    view->resize(800, 400);
    view->show();
    showCached(*view, "01/011/001/");
    QTreeView *list = view->tlShiTiInfo();
    const auto click = [&](int column) {
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, column)).center());
    };

    // An icon click and a double click on the name switch the page, but the N2 popup command does
    // not. readFocused(true) switches even with no current paper.
    click(CatalogPaperModel::kRead);
    EXPECT_EQ(readPageShown, 1);
    trigger(view->pmShiTiInfo(), "N2");
    EXPECT_EQ(readPageShown, 1) << "the popup command reads without switching";
    const QPoint name = list->visualRect(list->model()->index(0, CatalogPaperModel::kName)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(readPageShown, 2);
    list->setCurrentIndex({});
    view->readFocused(true);
    EXPECT_EQ(readPageShown, 3) << "the page switches also without a paper";
    list->setCurrentIndex(list->model()->index(0, CatalogPaperModel::kName));

    // The notice needs DownedTips on and a click on the download icon. N1 never gives it. All
    // three commands queue the paper, so three entries are expected.
    config->DownedTips = true;
    trigger(view->pmShiTiInfo(), "N1");
    EXPECT_EQ(notices.count(), 0) << "never after the popup command";
    click(CatalogPaperModel::kDownload);
    EXPECT_EQ(notices.count(), 1);
    config->DownedTips = false;
    click(CatalogPaperModel::kDownload);
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(requests.queued.size(), 3u) << "every command queued the paper";
}

TEST_F(CatalogView, ExpandAndCollapseCommands)
{
    auto view = loadedView();
    QTreeView *tree = view->tlShiTiClass();
    const QModelIndex top = categoryIndex(*view, "01/");
    const QModelIndex deep = categoryIndex(*view, "03/031/0311/");
    tree->setCurrentIndex(top);
    // N8 expands only the current row and N9 expands all of them. N13 collapses the current row
    // but leaves deeper rows expanded. N14 collapses everything.
    trigger(view->pmShiTiClass(), "N8");
    EXPECT_TRUE(tree->isExpanded(top));
    EXPECT_FALSE(tree->isExpanded(deep));
    trigger(view->pmShiTiClass(), "N9");
    EXPECT_TRUE(tree->isExpanded(deep));
    tree->setCurrentIndex(top);
    trigger(view->pmShiTiClass(), "N13");
    EXPECT_FALSE(tree->isExpanded(top));
    EXPECT_TRUE(tree->isExpanded(deep));
    trigger(view->pmShiTiClass(), "N14");
    EXPECT_FALSE(tree->isExpanded(deep));
}

// N5 opens the prompt without blocking, so the test can find it as the active modal widget.
// Cancelling and an empty entry keep the stored address. An accepted address is stored
// base64-encoded in the configuration and written to Config.ini. Config.ini has no ServerIP until
// such an address is accepted.
TEST_F(CatalogView, ServerPromptStoresOnlyAnAcceptedAddress)
{
    auto view = loadedView();
    const std::string stored = config->ServerIP;
    const struct {
        const char *typed;
        bool accept;
        std::string expected;
    } cases[] = {
        {"10.0.0.1", false, stored},
        {"", true, stored},
        {"10.0.0.2:8080", true, pmcode::base64Encode("10.0.0.2:8080")},
    };
    for (const auto &c : cases) {
        trigger(view->pmShiTiInfo(), "N5");
        auto *prompt = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr) << "the prompt is open while the window runs on";
        EXPECT_EQ(prompt->windowTitle(), QString::fromUtf8("服务器IP设置"));
        EXPECT_EQ(prompt->labelText(), QString::fromUtf8("请输入服务器IP"));
        prompt->setTextValue(QString::fromUtf8(c.typed));
        c.accept ? prompt->accept() : prompt->reject();
        EXPECT_EQ(config->ServerIP, c.expected) << c.typed;
        EXPECT_EQ(profile::ProfileFile(app.filePath("Config.ini")).readString("Config", "ServerIP", ""),
            c.expected == stored ? "" : c.expected)
            << c.typed;
    }
}
