// The list cache and the workers that fill it: TDownWeb fetches one page (the newest or
// recommended list, or a search) and shows its papers; TUpdateWeb refreshes the cached first
// list page of one category (and shows it) or of every leaf category.
//
// Workers run on threads of their own (workers::Start) and reach the paper list only through
// a hand-off to the GUI thread, which does nothing once the list is gone.
#pragma once

#include "client/core/catalog/paperlist.h"
#include "client/core/gridmodel.h"
#include "client/core/installation.h"
#include "common/workers.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace catalog {

// The text of a cache file; nothing when it cannot be read. A file that exists but cannot be read
// is set aside (core::SetAsideFiles); one that could not be moved is not fetched into again.
std::optional<std::string> readCache(const QString &path);

// The address as it goes on the wire: the search words after "keyword=" percent-encoded as
// GBK bytes, so every character arrives as typed. Other addresses are unchanged.
std::string wireAddress(const std::string &address);

// The paper list a worker fills (gone with its view), and the list asked for that it brings.
struct PaperListTarget {
    QPointer<PaperListFill> list;
    unsigned asked = 0;
};

// Parses a page and fills the target's list with its first kMaxPaperRows entries, batch by
// batch on the GUI thread, each hand-off waited for; nothing once the list is gone.
void showPageOnGuiThread(const std::string &page, const PaperListTarget &target);
// The same with entries found otherwise; cut: there were more than these.
void showEntriesOnGuiThread(std::span<const formats::TShiTiNode> entries, bool cut, const PaperListTarget &target);
// Starts a worker that shows a cached page: an unreadable file shows an empty list.
void showCacheFile(QString path, PaperListTarget target);

class TDownWeb {
public:
    // cache: store the page in data/newweb.dat and show what that file holds afterwards (the
    // old page when the fetch failed); otherwise show the fetched page, and on failure nothing,
    // or run failed on the GUI thread when it is given.
    TDownWeb(std::string address, bool cache, core::Installation installation, PaperListTarget target,
        std::function<void()> failed = {});

    // Creates a worker and starts it at once; it ends by itself.
    static void Start(std::string address, bool cache, core::Installation installation, PaperListTarget target,
        std::function<void()> failed = {});
    // The same with the cache flag, after the worker has shown what data/newweb.dat holds.
    static void startAfterCache(std::string address, core::Installation installation, PaperListTarget target);

    // The whole run, on the calling thread.
    void execute(const workers::StopFlag &stop);

private:
    // With toFile, stores the body in data/newweb.dat and gives back nothing; otherwise the
    // body. Empty on failure, and nothing is written then.
    std::string GetPage(bool toFile, const workers::StopFlag &stop);

    std::string m_address;
    bool m_cache;
    core::Installation m_installation;
    PaperListTarget m_target;
    std::function<void()> m_failed;
};

class TUpdateWeb {
public:
    // categoryPath: the category to refresh and show; empty refreshes every path of leafPaths
    // (the category tree's leaves when the worker was made) and shows nothing, then runs ended
    // on the GUI thread.
    TUpdateWeb(std::string categoryPath, std::vector<std::string> leafPaths, std::string listBase,
        core::Installation installation, PaperListTarget target, std::function<void()> ended = {});

    static void Start(std::string categoryPath, std::vector<std::string> leafPaths, std::string listBase,
        core::Installation installation, PaperListTarget target, std::function<void()> ended = {});

    void execute(const workers::StopFlag &stop);

    // Stores the body of address in the category's list cache file; false, the file as it was,
    // on any failure.
    bool RefreshCategory(const std::string &address, const std::string &categoryPath, const workers::StopFlag &stop);

private:
    std::string firstListPage(const std::string &categoryPath) const;

    std::string m_categoryPath;
    std::vector<std::string> m_leafPaths;
    std::string m_listBase;
    core::Installation m_installation;
    PaperListTarget m_target;
    std::function<void()> m_ended;
};

} // namespace catalog
