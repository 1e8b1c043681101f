// A new user's first start: the category tree with its counts, every leaf's papers fetched once,
// the newest papers; a category's papers on a double click; a search.
#include "common/gbk.h"
#include "common/profile.h"
#include "tests/journeys/journey.h"
#include "tests/support/sitefiles.h"
#include "tests/support/waiting.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTreeView>

#include <map>

using namespace journey;

namespace {

// Walks depth first in pre-order. A node with no children is a leaf and contributes its column-0
// text, count suffix included. The recursion on a leaf returns at once.
void collectLeaves(const QAbstractItemModel &model, const QModelIndex &parent, std::vector<QString> &leaves)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        if (model.rowCount(child) == 0)
            leaves.push_back(child.data().toString());
        collectLeaves(model, child, leaves);
    }
}

std::vector<QString> leafNames(QTreeView *tree)
{
    std::vector<QString> leaves;
    // An invalid index stands for the root, so the walk covers every top-level category.
    collectLeaves(*tree->model(), {}, leaves);
    return leaves;
}

// How often each category list page was asked for.
std::map<std::string, int> categoryPageFetches(const DemoSite &site)
{
    // Matches only a category's first list page: "/soft/algebra/list_1.html" counts, while
    // list_2.html and the newest page under /soft/new do not.
    static const QRegularExpression categoryPage("^/soft/.+/list_1\\.html$");
    std::map<std::string, int> fetches;
    for (const auto &request : site.requests()) {
        if (categoryPage.match(QString::fromStdString(request.path)).hasMatch())
            ++fetches[request.path];
    }
    return fetches;
}

bool allShowCounts(const std::vector<QString> &names)
{
    // Each name must end in a parenthesised positive count without a leading zero: "代数(12)"
    // passes, "(0)" and "(012)" fail. An empty list gives false, so WaitUntil cannot pass before
    // the tree fills.
    static const QRegularExpression counted("\\(([1-9][0-9]*)\\)$");
    for (const QString &name : names) {
        if (!counted.match(name).hasMatch())
            return false;
    }
    return !names.empty();
}

} // namespace

class FirstStart : public Journey { };

TEST_F(FirstStart, TreeWithCountsNewestPapersCategoryAndSearch)
{
    DemoSite site;
    auto client = startClient();
    auto *tree = client->find<QTreeView>("tlShiTiClass");
    auto *papers = client->find<QTreeView>("tlShiTiInfo");

    EXPECT_TRUE(WaitUntil([&] { return shownRows(papers) > 0; })) << "the newest papers are listed";
    ASSERT_TRUE(WaitUntil([&] { return allShowCounts(leafNames(tree)); }))
        << "every leaf shows its paper count, such as " << leafNames(tree).front().toStdString();
    const auto fetches = categoryPageFetches(site);
    // There must be as many distinct first pages fetched as there are leaves, and each fetched
    // exactly once.
    EXPECT_EQ(fetches.size(), leafNames(tree).size()) << "each leaf's list page was fetched";
    for (const auto &[path, times] : fetches)
        EXPECT_EQ(times, 1) << path << " was fetched more than once";
    EXPECT_EQ(site.count("/soft/new/index_1.html"), 1u);
    keepPicture(&client->window(), "catalog");

    const profile::ProfileFile config(appFile("Config.ini"));
    // The default true makes a missing key fail the check.
    EXPECT_FALSE(config.readBool("SetUp", "FristRun", true)) << "the first run is recorded";
    // The download folder is the app folder's doc with a trailing slash.
    EXPECT_EQ(config.readString("Setup", "DownDirPath", ""), (appDir() + "/doc/").toStdString());

    const QModelIndex leaf = rowShowing(tree, leafNames(tree).front());
    // The expected row count is taken from the leaf itself, through papersCounted, before the
    // double click.
    const int expected = papersCounted(leaf);
    ASSERT_NO_FATAL_FAILURE(doubleClick(tree, leaf));
    EXPECT_TRUE(WaitUntil([&] { return shownRows(papers) == expected; }))
        << "the leaf's papers: " << expected << " expected, " << shownRows(papers) << " shown";

    client->search(u8("数学"));
    // Exactly one search request: the site must be asked once for the words.
    ASSERT_TRUE(WaitUntil([&] { return site.count("/soft/search.asp") == 1; })) << "the search asks the site";
    EXPECT_TRUE(WaitUntil([&] {
        const QStringList names = shownColumn(papers, u8("试题名称"));
        // Non-empty, and every shown name must hold the searched words.
        return !names.isEmpty() && names.filter(u8("数学")).size() == names.size();
    })) << "the search shows papers whose names hold the words";
    keepPicture(&client->window(), "search");
}

// A newest page far longer than any the site writes: the window stays usable, lists what it
// may and says that it left the rest out.
TEST_F(FirstStart, AHugeNewestPageIsCutAndTheListSaysSo)
{
    std::vector<std::string> fullNames;
    // 20000 entries in the same name pattern, each made distinct by its index.
    for (int i = 0; i < 20000; ++i)
        fullNames.push_back("01_01_001_001_000_3_" + gbk::literal("超长列表试卷") + std::to_string(i) + ".doc");
    QTemporaryDir folder;
    const QString root = DemoSite::variant(folder);
    // Only the newest page of a copied site is replaced, so the rest of the site stays as
    // generated.
    DemoSite::replaceFile(root, "soft/new/index_1.html", Page(fullNames));
    DemoSite site(root, 0);
    auto client = startClient();
    auto *papers = client->find<QTreeView>("tlShiTiInfo");
    auto *note = client->find<QLabel>("lblListNote");
    EXPECT_TRUE(WaitUntil([&] { return note->isVisible() && note->text().contains(u8("只列出前")); }))
        << "the list says that it left entries out";
    // Some rows are shown but fewer than the page lists, proving the list was cut rather than left
    // empty.
    EXPECT_TRUE(WaitUntil([&] { return shownRows(papers) > 0 && shownRows(papers) < int(fullNames.size()); }));
    keepPicture(&client->window(), "catalog-huge-page");
}
