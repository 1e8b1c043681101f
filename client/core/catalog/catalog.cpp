/*
 * Keeps the site's category tree, the paper list being shown and the paper counts of the leaf
 * categories, and runs every fetch and cache read as a job on the shared runner. Each request for
 * a list takes a fresh number from ask(). A job's result compares that number with m_asked, so
 * only the latest request replaces m_papers, while failures are reported whichever request they
 * belong to. Parsed pages reach show(), which rebuilds m_papers and emits papersShown.
 * startUpRefresh and countWhenReady share m_startUpRefreshRunning and m_countsDue, so counting
 * waits for a start-up refresh that is still running.
 */
#include "client/core/catalog/catalog.h"

#include "client/core/catalog/listpages.h"
#include "client/core/catalog/updateclasslist.h"
#include "client/core/gridmodel.h"
#include "client/core/search/cachedtitles.h"
#include "client/core/treelistfile.h"
#include "common/gbk.h"
#include "common/http.h"
#include "formats/siteaddresses.h"

#include <QFileInfo>
#include <QStringList>

#include <string_view>

namespace catalog {

namespace {

// Columns of the category file.
enum CategoryColumn {
    // The name cell holds GBK bytes and is converted when the tree is built; the path cell is kept
    // as bytes, because it is compared with codes taken from full names and joined into addresses.
    kCategoryName = 0,
    kCategoryPath = 1,
    // The column count the GridModel is made with before the file is read into it.
    kCategoryColumns = 2,
};

// Builds the Category tree by recursion over the grid's rows below parent; loadCategories passes a
// default handle to start from the top.
std::vector<Category> categoriesUnder(const core::GridModel &tree, const core::RowHandle &parent)
{
    std::vector<Category> categories;
    for (const core::RowHandle &row : tree.children(parent))
        categories.push_back(
            {gbk::toQString(tree.cell(row, kCategoryName)), tree.cell(row, kCategoryPath), categoriesUnder(tree, row)});
    return categories;
}

// Walks the tree depth first, so leaves come in tree order; a group adds nothing itself, but its
// children are still walked.
void collectLeaves(const std::vector<Category> &categories, std::vector<std::string> &paths)
{
    for (const Category &category : categories) {
        if (category.isLeaf())
            paths.push_back(category.path);
        collectLeaves(category.children, paths);
    }
}

// The names from the top down to the category of that path at that depth; none when there is
// no such category.
std::optional<QStringList> namesTo(
    const std::vector<Category> &categories, const std::string &path, int depth, const QStringList &above)
{
    // depth counts the levels still to go down. A path with two codes is searched with depth 1, so
    // only the second level is matched, and the names of both levels are returned.
    for (const Category &category : categories) {
        // Each sibling starts from a copy of the names above it, so one sibling's name never leaks
        // into the next sibling's result.
        QStringList names = above;
        names << category.name;
        if (depth == 0 && category.path == path)
            return names;
        // At depth 0 there is no descent: a path matching at a deeper level than its code count
        // implies is never found.
        if (depth > 0)
            if (std::optional<QStringList> found = namesTo(category.children, path, depth - 1, names))
                return found;
    }
    return std::nullopt;
}

// The base, then the leaf's path with its trailing slash, then the site's list page name.
std::string firstListPage(const std::string &listBase, const std::string &path)
{
    return listBase + path + std::string(formats::kCategoryListPage);
}

} // namespace

Catalog::Catalog(core::Installation installation, core::Site site, jobs::Runner &jobs, QObject *parent)
    : QObject(parent)
    , m_installation(std::move(installation))
    , m_site(std::move(site))
    , m_jobs(jobs)
{
}

void Catalog::loadCategories()
{
    core::GridModel tree(kCategoryColumns);
    core::ReadTreeListFile(tree, m_installation.categoryFile());
    m_categories = categoriesUnder(tree, {});
    // The counts belong to the old tree's leaves, so count() gives nothing until countPapers has
    // run again.
    m_counted = false;
    emit categoriesLoaded();
}

std::vector<std::string> Catalog::leafPaths() const
{
    std::vector<std::string> paths;
    collectLeaves(m_categories, paths);
    return paths;
}

QString Catalog::categoryOf(const QString &fullName) const
{
    // Only the file name is used: everything up to the last '/' is dropped, and a name without '/'
    // is kept whole.
    const QString name = fullName.mid(fullName.lastIndexOf(u'/') + 1);
    // The kind code, then one code a level; a level the category lacks is all zeros.
    const QStringList fields = name.split(u'_');
    // Needs the kind, four codes and the size. For "a/KK_01_011_000_000_12_X.doc" there are seven
    // fields, and only fields 1 to 4 are read, so underscores in the title do not matter.
    if (fields.size() < 6)
        return {};
    std::string path;
    int levels = 0;
    for (int field = 1; field <= 4; ++field) {
        const QString &code = fields[field];
        // An empty code or a code of zeros is skipped wherever it stands. In the example, "01" and
        // "011" give the path "01/011/" with levels 2, and namesTo searches it at depth 1.
        if (!code.isEmpty() && code.count(u'0') != code.size()) {
            path += code.toStdString() + "/";
            ++levels;
        }
    }
    // All four codes zero: the paper names no category.
    if (levels == 0)
        return {};
    const std::optional<QStringList> names = namesTo(m_categories, path, levels - 1, {});
    return names ? names->join(u'/') : QString();
}

std::optional<std::size_t> Catalog::count(const Category &category) const
{
    if (!m_counted)
        return std::nullopt;
    // A group's count is the number of its direct child categories, not of papers beneath it.
    if (!category.isLeaf())
        return category.children.size();
    const auto counted = m_leafCounts.find(category.path);
    // A leaf absent from the counts gives nothing rather than zero.
    return counted == m_leafCounts.end() ? std::nullopt : std::optional(counted->second);
}

void Catalog::setTicked(std::size_t paper, bool ticked)
{
    // An index past the list is ignored, and an unchanged tick emits nothing, so tickAll signals
    // only the papers it changed.
    if (paper >= m_papers.size() || m_papers[paper].ticked == ticked)
        return;
    m_papers[paper].ticked = ticked;
    emit paperTicked(paper);
}

void Catalog::tickAll()
{
    for (std::size_t paper = 0; paper < m_papers.size(); ++paper)
        setTicked(paper, true);
}

core::PaperRef Catalog::paperRef(const Paper &paper) const
{
    core::PaperRef ref;
    ref.name = paper.name;
    ref.fullName = paper.fullName;
    ref.docUrl = gbk::toQString(m_site.base.doc);
    // The size text ("12 KB") is turned into a number by PaperRef; categoryOf gives an empty
    // category when the tree lacks the codes.
    ref.sizeKB = core::PaperRef::sizeFromText(paper.size);
    ref.category = categoryOf(paper.fullName);
    return ref;
}

unsigned Catalog::ask()
{
    // Only showCachedSearch sets the flag again, so every other request clears it here.
    m_listFromCache = false;
    // The returned number is the token the request's jobs compare with m_asked once they end.
    return ++m_asked;
}

void Catalog::showPage(unsigned asked, PageRead read, std::function<void()> then)
{
    m_jobs.run(
        this,
        [read = std::move(read)](jobs::Control &control) -> std::optional<formats::ParsedPage> {
            const std::optional<std::string> page = read(control);
            if (!page)
                return std::nullopt;
            // Nothing read means nothing to parse, so the list is left as it is.
            return parseListPage(*page);
        },
        [this, asked, then = std::move(then)](jobs::Result<std::optional<formats::ParsedPage>> result) {
            if (!result.ok()) {
                // Failures are reported before the staleness check, so a stale job's failure is
                // still emitted.
                emit failed(result.failure());
                return;
            }
            // A stale result also skips then, so the second step of showWebList is never started
            // once a newer list was asked for.
            if (asked != m_asked)
                return;
            if (result.value())
                show(*result.value());
            // then runs even when nothing was read; showWebList relies on this to fetch after an
            // unreadable cache.
            if (then)
                then();
        });
}

void Catalog::show(const formats::ParsedPage &page)
{
    // The whole list is replaced, and every Paper starts unticked.
    m_papers.clear();
    m_papers.reserve(page.entries.size());
    for (const formats::TShiTiNode &entry : page.entries)
        m_papers.push_back(
            {gbk::toQString(entry.ShiTiName), gbk::toQString(entry.ShiTiSize), gbk::toQString(entry.ShiTiFullName)});
    emit papersShown(page.cut);
}

// Without a site only the cache can be shown.
void Catalog::showWebList(const std::string &address)
{
    const unsigned asked = ask();
    const QString cache = m_installation.newestListCache();
    const auto readCached = [cache](const jobs::Control &) { return readCache(cache); };
    // Without a site the request still took a number, so older pending lists are dropped even when
    // no cache file exists.
    if (!m_site.reachable()) {
        if (QFileInfo::exists(cache))
            showPage(asked, [cache](const jobs::Control &) { return readCache(cache).value_or(std::string()); });
        return;
    }
    // Two steps under the same number: the cache is shown first, then the page is fetched into the
    // cache and the cache is shown again.
    showPage(asked, readCached, [this, asked, address, cache, readCached] {
        showPage(asked, [address, cache, readCached](const jobs::Control &control) {
            // The fetch's result is ignored: after a failed fetch the old cache is read and shown
            // once more.
            fetchToCache(address, cache, control.cancelFlag());
            return readCached(control);
        });
    });
}

void Catalog::showSearchList(const std::string &address, const QString &words)
{
    const unsigned asked = ask();
    if (!m_site.reachable()) {
        showCachedSearch(asked, words);
        return;
    }
    m_jobs.run(
        this,
        [address](jobs::Control &control) -> std::optional<formats::ParsedPage> {
            try {
                return parseListPage(fetchPage(address, control.cancelFlag()));
            } catch (const http::Error &) {
                // Only http::Error falls back to the cache; any other exception becomes a job
                // failure.
                return std::nullopt; // the cache's titles stand in for the site
            }
        },
        [this, asked, words](jobs::Result<std::optional<formats::ParsedPage>> result) {
            if (!result.ok()) {
                emit failed(result.failure());
            } else if (asked != m_asked) {
                return;
            } else if (result.value()) {
                show(*result.value());
            } else {
                // The fallback keeps the same number, so it is dropped in turn if a newer list is
                // asked for meanwhile.
                showCachedSearch(asked, words);
            }
        });
}

// The cache files are read on a worker: there may be thousands.
void Catalog::showCachedSearch(unsigned asked, const QString &words)
{
    // Set before the job runs, so listFromCache is true from the moment the fallback is chosen.
    m_listFromCache = true;
    m_jobs.run(
        this,
        [installation = m_installation, words = gbk::fromQString(words)](jobs::Control &) {
            // A page of found titles is never marked cut.
            return formats::ParsedPage {search::findCachedTitles(installation, words), false};
        },
        [this, asked](jobs::Result<formats::ParsedPage> result) {
            if (!result.ok())
                emit failed(result.failure());
            else if (asked == m_asked)
                show(result.value());
        });
}

void Catalog::showCachedCategory(const std::string &path)
{
    const QString cache = m_installation.listCacheFile(path);
    showPage(ask(), [cache](const jobs::Control &) { return readCache(cache).value_or(std::string()); });
}

void Catalog::refreshCategory(const std::string &path, const std::string &listBase)
{
    if (!m_site.reachable())
        return;
    const QString cache = m_installation.listCacheFile(path);
    showPage(ask(), [address = firstListPage(listBase, path), cache](const jobs::Control &control) {
        // A failed fetch gives nothing, so the list stays as it was, though the request still took
        // a number.
        if (!fetchToCache(address, cache, control.cancelFlag()))
            return std::optional<std::string>();
        return std::optional(readCache(cache).value_or(std::string()));
    });
}

void Catalog::refreshAllCategories(const std::string &listBase)
{
    refreshLeaves(listBase, {});
}

void Catalog::refreshLeaves(const std::string &listBase, std::function<void()> ended)
{
    if (!m_site.reachable())
        return;
    m_jobs.run(
        this,
        [installation = m_installation, listBase, leaves = leafPaths()](jobs::Control &control) {
            for (const std::string &path : leaves) {
                control.throwIfCancelled();
                // Each fetch's result is ignored: a leaf that fails keeps its old cache, and the
                // loop goes on.
                fetchToCache(firstListPage(listBase, path), installation.listCacheFile(path), control.cancelFlag());
            }
        },
        [this, ended = std::move(ended)](jobs::Result<jobs::NoResult> result) {
            if (!result.ok())
                emit failed(result.failure());
            // ended runs after failures too, so startUpRefresh always clears its running flag.
            if (ended)
                ended();
        });
}

void Catalog::startUpRefresh(const std::string &listBase)
{
    // Without a site the flag is never set, so countWhenReady counts at once.
    if (!m_site.reachable())
        return;
    m_startUpRefreshRunning = true;
    refreshLeaves(listBase, [this] {
        m_startUpRefreshRunning = false;
        if (m_countsDue)
            countPapers();
    });
}

void Catalog::countWhenReady()
{
    // The flag stays set, so a start-up refresh that ends later counts again.
    m_countsDue = true;
    if (!m_startUpRefreshRunning)
        countPapers();
}

// The leaves' cache files are read on a worker, so thousands of them never hold up the window.
void Catalog::countPapers()
{
    std::vector<std::pair<std::string, QString>> files;
    // The files are listed here from the tree and the installation, so the worker gets only copies
    // of paths.
    for (const std::string &path : leafPaths())
        files.emplace_back(path, m_installation.listCacheFile(path));
    m_jobs.run(
        this,
        [files](jobs::Control &control) {
            std::map<std::string, std::size_t> counts;
            for (const auto &[path, file] : files) {
                control.throwIfCancelled();
                // An unreadable or missing cache is counted as an empty page.
                counts[path] = formats::CountCachedPapers(readCache(file).value_or(std::string()));
            }
            return counts;
        },
        [this](jobs::Result<std::map<std::string, std::size_t>> result) {
            if (!result.ok()) {
                emit failed(result.failure());
                return;
            }
            // Replaces every count at once; count() answers again from here on.
            m_leafCounts = std::move(result.value());
            m_counted = true;
            emit counted();
        });
}

void Catalog::refreshCategoryFile(const std::string &updateBase)
{
    m_jobs.run(
        this,
        [worker = TUpdateClassList(updateBase, m_installation)](
            jobs::Control &control) mutable { worker.execute(control.cancelFlag()); },
        [this](jobs::Result<jobs::NoResult> result) {
            if (!result.ok())
                emit failed(result.failure());
        });
}

} // namespace catalog
