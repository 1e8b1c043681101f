// What one page asks of another. The application answers each request by handing it to the
// page that does the work, so no page knows another. Papers travel as one record, in Unicode.
#pragma once

#include "client/core/downloads/downswf.h"
#include "client/core/notebook/notebook.h"
#include "client/core/paperref.h"
#include "common/jobs.h"

#include <QObject>
#include <QString>

#include <functional>

namespace core {

// The site's lists that other pages open in the catalog.
enum class SiteList { Newest, Best };

class PageRequests {
public:
    virtual ~PageRequests() = default;

    // The download center: whether a paper of this name was downloaded, removing those rows with
    // their files, and queueing the paper's document (its document address followed by its full
    // name) as a new task under its name and size.
    virtual bool IsDowned(const QString &name) const = 0;
    virtual void DeleteDownedByName(const QString &name) = 0;
    virtual void AddDownload(const PaperRef &paper) = 0;
    // Makes "下载中心" the active page, showing its downloading list.
    virtual void showDownloadingList() = 0;
    // The read list: a paper fetched for reading, with its name, document address, movie and
    // size, unless a row of that name is there already.
    virtual void AddRead(const PaperRef &paper) = 0;

    // The reader: a paper by its full name, or by the absolute path of a local copy, with its
    // size, and the answer sheet of a paper (its name, full name and size). showingReadPage makes
    // "阅读中心" the active page first.
    virtual void OpenShiTi(const PaperRef &paper, bool showingReadPage) = 0;
    // Makes "阅读中心" the active page without opening a paper.
    virtual void showReadPage() = 0;
    virtual void ShowAnswer(const PaperRef &paper) = 0;
    // A local movie (the paper's full name is its absolute path) at a page, with words, when
    // given, in the reader's find bar and their matches marked; "阅读中心" becomes the active page.
    virtual void openPaperAt(const PaperRef &paper, int page, const QString &words) = 0;

    // My papers: a finished download joins the collection, with its name and size as its row
    // shows them and the path of its file.
    virtual void addToMyShiTi(const PaperRef &paper) = 0;

    // "模拟考试" on a paper of a list: "阅读中心" becomes the active page, opens the paper and
    // offers to sit it as a mock exam.
    virtual void examPaper(const PaperRef &paper) = 0;

    // The question notebook keeps an item taken out of a paper: its movies are hashed and copied on
    // a worker, then the item is written. added gets the outcome or the failure on the receiver's
    // thread, and is dropped when the receiver is gone.
    using AddedToNotebook = std::function<void(jobs::Result<notebook::AddOutcome>)>;
    virtual void addToNotebook(const notebook::NewItem &item, QObject *receiver, AddedToNotebook added) = 0;
    // Makes "错题本" the active page, showing the item's card.
    virtual void showNotebookItem(std::int64_t id) = 0;

    // The catalog shows one of the site's lists and becomes the active page.
    virtual void showSiteList(SiteList list) = 0;
    // A downloaded document goes to the printer through the office suite.
    virtual void printDocument(const QString &path) = 0;
    // Fetches a reading file for the reader through the download core, which tells the rest of
    // the client once it is in place. False when nothing was started (see TDownSwf::Start).
    virtual bool fetchReadingFile(downloads::SwfFetch fetch, QObject *receiver) = 0;
};

} // namespace core
