// What one page asks of another. The application answers each request by handing it to the
// page that does the work, so no page knows another.
#pragma once

#include "client/core/downloads/downswf.h"

#include <QObject>
#include <QString>

#include <string>

namespace core {

// The site's lists that other pages open in the catalog.
enum class SiteList { Newest, Best };

class PageRequests {
public:
    virtual ~PageRequests() = default;

    // The download center: whether a paper of this name (GBK) was downloaded, removing those
    // rows with their files, and queueing baseAddress + fileName as a new task.
    virtual bool IsDowned(const std::string &name) const = 0;
    virtual void DeleteDownedByName(const std::string &name) = 0;
    virtual void AddDownload(const std::string &baseAddress, int number, const std::string &name,
        const std::string &size, const std::string &fileName) = 0;
    // Makes "下载中心" the active page, showing its downloading list.
    virtual void showDownloadingList() = 0;
    // The read list: a paper fetched for reading, unless a row of that name is there already.
    virtual void AddRead(
        const std::string &name, const std::string &docUrl, const std::string &path, const std::string &size) = 0;

    // The reader: a paper by its full name and size text, and the answer sheet of a paper.
    // showingReadPage makes "阅读中心" the active page first.
    virtual void OpenShiTi(const std::string &fullName, const std::string &size, bool showingReadPage) = 0;
    // Makes "阅读中心" the active page without opening a paper.
    virtual void showReadPage() = 0;
    virtual void ShowAnswer(const std::string &name, const std::string &fullName, const std::string &size) = 0;
    // A local movie (absolute path, GBK) at a page, with words in the reader's find bar and their
    // matches marked; "阅读中心" becomes the active page.
    virtual void openPaperAt(const std::string &path, int page, const QString &words) = 0;

    // My papers: a finished download joins the collection, with its name and size text as its
    // row shows them and the path of its file (all GBK).
    virtual void addToMyShiTi(const std::string &name, const std::string &size, const std::string &path) = 0;

    // The catalog shows one of the site's lists and becomes the active page.
    virtual void showSiteList(SiteList list) = 0;
    // A downloaded document goes to the printer through the office suite (GBK path).
    virtual void printDocument(const std::string &path) = 0;
    // Fetches a reading file for the reader through the download core, which tells the rest of
    // the client once it is in place. False when nothing was started (see TDownSwf::Start).
    virtual bool fetchReadingFile(downloads::SwfFetch fetch, QObject *receiver) = 0;
};

} // namespace core
