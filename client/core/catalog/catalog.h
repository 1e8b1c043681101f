// The catalog of the site: its category tree with the papers each category holds, the papers of
// the list page shown, and the list cache. Fetches and reads run as jobs on the application's
// runner; what they bring is kept here, in QString and numbers, and told through signals. Only
// the list asked for last is shown, whatever arrives later.
#pragma once

#include "client/core/installation.h"
#include "client/core/paperref.h"
#include "client/core/site.h"
#include "common/jobs.h"
#include "formats/scraper.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace catalog {

// A category of the site: a group holds categories, a leaf holds papers in its list cache.
struct Category {
    QString name;
    std::string path; // "01/011/001/", as the site's addresses and the cache's files name it
    std::vector<Category> children;

    bool isLeaf() const { return children.empty(); }
};

// A paper of the list shown.
struct Paper {
    QString name;
    QString size; // "12 KB"
    QString fullName; // KK_C1_C2_C3_C4_SIZE_NAME.doc
    bool ticked = false;
};

class Catalog : public QObject {
    Q_OBJECT
public:
    // The site may be none: then only the cache is shown.
    Catalog(core::Installation installation, core::Site site, jobs::Runner &jobs, QObject *parent = nullptr);

    // Reads the category file; a missing or damaged one leaves the tree empty.
    void loadCategories();
    const std::vector<Category> &categories() const { return m_categories; }
    // The paths of every leaf, in tree order.
    std::vector<std::string> leafPaths() const;
    // The names of the category a full name's codes (KK_C1_C2_C3_C4_…) place it in, from the
    // top of the tree, parted by "/"; empty when the tree holds no category of those codes.
    QString categoryOf(const QString &fullName) const;
    // How many papers a category holds: a group its categories, a leaf the papers of its cache;
    // none before they are counted.
    std::optional<std::size_t> count(const Category &category) const;

    const std::vector<Paper> &papers() const { return m_papers; }
    void setTicked(std::size_t paper, bool ticked);
    void tickAll();
    // The paper as the rest of the client takes it.
    core::PaperRef paperRef(const Paper &paper) const;
    // The list shows the titles of the cache that a search found while the site failed.
    bool listFromCache() const { return m_listFromCache; }
    const core::Site &site() const { return m_site; }

    // Lists asked for. Addresses are GBK.
    // data/newweb.dat at once, then the page at address, which is stored there.
    void showWebList(const std::string &address);
    // The papers a search finds; when the site fails, the cached titles that hold the words.
    void showSearchList(const std::string &address, const QString &words);
    void showCachedCategory(const std::string &path);
    // Fetches the first list page of a leaf into its cache, then shows it; a failed fetch
    // leaves the cache and the list as they were.
    void refreshCategory(const std::string &path, const std::string &listBase);
    // Fetches the first list page of every leaf into its cache; shows nothing.
    void refreshAllCategories(const std::string &listBase);
    // The refresh of every leaf at start-up: the counts wait for it, so they show what it
    // fetched.
    void startUpRefresh(const std::string &listBase);
    // The counts are wanted: counted now, or once the start-up refresh has ended.
    void countWhenReady();
    // Replaces the category file by the site's copy when it is a whole one; the running
    // catalog keeps its tree, the new file counts from the next start.
    void refreshCategoryFile(const std::string &updateBase);

signals:
    // The tree was read afresh.
    void categoriesLoaded();
    // The list was replaced; cut: its page held more papers than the list takes.
    void papersShown(bool cut);
    void paperTicked(std::size_t paper);
    void counted();
    // A job failed in a way no rule of the catalog answers: a file that could not be read.
    void failed(const std::exception_ptr &failure);

private:
    using PageRead = std::function<std::optional<std::string>(const jobs::Control &control)>;
    // Reads a page on a worker and shows it, when it came and the list is still the one asked
    // for; then runs then.
    void showPage(unsigned asked, PageRead read, std::function<void()> then = {});
    void show(const formats::ParsedPage &page);
    void showCachedSearch(unsigned asked, const QString &words);
    void refreshLeaves(const std::string &listBase, std::function<void()> ended);
    void countPapers();
    unsigned ask();

    core::Installation m_installation;
    core::Site m_site;
    jobs::Runner &m_jobs;
    std::vector<Category> m_categories;
    std::vector<Paper> m_papers;
    unsigned m_asked = 0;
    bool m_listFromCache = false;
    std::map<std::string, std::size_t> m_leafCounts; // by path
    bool m_counted = false;
    bool m_startUpRefreshRunning = false;
    bool m_countsDue = false;
};

} // namespace catalog
