// The other pages as one page sees them in its own tests: what the page asks is recorded, and a
// reading file is fetched for real.
#pragma once

#include "client/core/pagerequests.h"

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
    std::vector<Opened> opened; // papers sent to the reader
    int readPageShown = 0;
    std::vector<Paper> myPapers;
    std::vector<core::SiteList> siteLists;
    std::vector<std::string> printed;

    bool IsDowned(const std::string &name) const override
    {
        return std::find(downloaded.begin(), downloaded.end(), name) != downloaded.end();
    }
    void DeleteDownedByName(const std::string &name) override { std::erase(downloaded, name); }
    void AddDownload(const std::string &baseAddress, int, const std::string &name, const std::string &,
        const std::string &fileName) override
    {
        queued.push_back(baseAddress + fileName);
        queuedNames.push_back(name);
    }
    void showDownloadingList() override { }
    void AddRead(const std::string &name, const std::string &, const std::string &, const std::string &) override
    {
        read.push_back(name);
    }
    void OpenShiTi(const std::string &reference, const std::string &size, bool showReadPage) override
    {
        readPageShown += showReadPage ? 1 : 0;
        opened.push_back({reference, size, showReadPage});
    }
    void showReadPage() override { ++readPageShown; }
    void ShowAnswer(const std::string &, const std::string &, const std::string &) override { }
    void openPaperAt(const std::string &path, int page, const QString &words) override
    {
        opened.push_back({path + "#" + std::to_string(page) + "#" + words.toStdString(), {}, true});
    }
    void addToMyShiTi(const std::string &name, const std::string &size, const std::string &path) override
    {
        myPapers.push_back({name, size, path});
    }
    void showSiteList(core::SiteList list) override { siteLists.push_back(list); }
    void printDocument(const std::string &path) override { printed.push_back(path); }
    bool fetchReadingFile(downloads::SwfFetch fetch, QObject *receiver) override
    {
        return downloads::TDownSwf::Start(std::move(fetch), receiver);
    }
};

} // namespace testsupport
