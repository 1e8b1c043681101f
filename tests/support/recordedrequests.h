// The other pages as one page sees them in its own tests: what the page asks is recorded, as the
// GBK text the list files would hold, and a reading file is fetched for real.
#pragma once

#include "client/core/pagerequests.h"
#include "common/gbk.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class RecordedRequests : public core::PageRequests {
public:
    struct Opened {
        std::string reference, size;
        bool showReadPage;
    };
    struct Paper {
        std::string name, size, path;
        bool operator==(const Paper &) const = default;
    };

    std::vector<std::string> downloaded; // names the download center holds as downloaded
    std::vector<std::string> queued; // base address + file name of each queued task
    std::vector<std::string> queuedNames;
    std::vector<std::string> read; // names entered into the read list
    std::vector<std::string> examined; // full names of papers asked to be sat as mock exams
    std::vector<Opened> opened; // papers sent to the reader
    int readPageShown = 0;
    std::vector<Paper> myPapers;
    std::vector<core::SiteList> siteLists;
    std::vector<std::string> printed;
    std::vector<notebook::NewItem> notebook; // items kept in the notebook
    std::vector<std::int64_t> notebookItemsShown;
    jobs::Runner readingFiles; // the fetches of reading files, as the download center makes them

    bool IsDowned(const QString &name) const override
    {
        return std::find(downloaded.begin(), downloaded.end(), gbk::fromQString(name)) != downloaded.end();
    }
    void DeleteDownedByName(const QString &name) override { std::erase(downloaded, gbk::fromQString(name)); }
    void AddDownload(const core::PaperRef &paper) override
    {
        queued.push_back(gbk::fromQString(paper.docUrl + paper.fullName));
        queuedNames.push_back(gbk::fromQString(paper.name));
    }
    void showDownloadingList() override { }
    void AddRead(const core::PaperRef &paper) override { read.push_back(gbk::fromQString(paper.name)); }
    void OpenShiTi(const core::PaperRef &paper, bool showReadPage) override
    {
        readPageShown += showReadPage ? 1 : 0;
        opened.push_back({gbk::fromQString(paper.fullName), gbk::fromQString(paper.sizeText()), showReadPage});
    }
    void showReadPage() override { ++readPageShown; }
    void ShowAnswer(const core::PaperRef &) override { }
    void openPaperAt(const core::PaperRef &paper, int page, const QString &words) override
    {
        opened.push_back(
            {gbk::fromPath(paper.fullName) + "#" + std::to_string(page) + "#" + words.toStdString(), {}, true});
    }
    void addToMyShiTi(const core::PaperRef &paper) override
    {
        myPapers.push_back(
            {gbk::fromQString(paper.name), gbk::fromQString(paper.sizeText()), gbk::fromPath(paper.localPath)});
    }
    void addToNotebook(const notebook::NewItem &item, QObject *, AddedToNotebook added) override
    {
        notebook.push_back(item);
        added(jobs::Result<notebook::AddOutcome>(notebook::AddOutcome {int64_t(notebook.size()), false, 0, 0}));
    }
    void showNotebookItem(std::int64_t id) override { notebookItemsShown.push_back(id); }
    void examPaper(const core::PaperRef &paper) override { examined.push_back(gbk::fromQString(paper.fullName)); }
    void showSiteList(core::SiteList list) override { siteLists.push_back(list); }
    void printDocument(const QString &path) override { printed.push_back(gbk::fromPath(path)); }
    bool fetchReadingFile(downloads::SwfFetch fetch, QObject *receiver) override
    {
        return downloads::TDownSwf::Start(readingFiles, std::move(fetch), receiver);
    }
};

} // namespace testsupport
