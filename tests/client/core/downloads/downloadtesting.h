// A folder served by the test site with documents made by the test, a download folder, and task
// lists, for the tests of the download workers and the download center.
#pragma once

#include "client/core/downloads/downloadcenter.h"
#include "client/core/downloads/downthread.h"
#include "client/core/downloads/tasklists.h"
#include "client/core/gridmodel.h"
#include "site/testsite.h"

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace downloadtesting {

// Bytes that differ at every offset, so that a piece out of place shows.
std::string DocumentBytes(size_t size, char seed = 'a');

// Runs the event loop until done() is true or the wait is long past any sane transfer.
bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(60));

// Runs the event loop for a while, so that workers' hand-offs go on meanwhile.
void ProcessEventsFor(std::chrono::milliseconds span);

class DownloadSite {
public:
    DownloadSite();

    // Puts a document into the served doc/ folder; returns its decoded site path "/doc/NAME".
    std::string putDocument(const std::string &name, const std::string &bytes);
    std::string docBase() const { return site->url("/doc/"); }
    QString savePathOf(const std::string &name) const;
    std::string saveDir() const; // GBK, ending in "/"

    // Appends a downloading task as AddDownload makes it.
    core::RowHandle addRow(const std::string &name);
    std::shared_ptr<downloads::Task> task(const core::RowHandle &row) const { return lists.taskOf(row); }
    // Starts a worker for the row's task, recording each dgDownloaded name.
    std::shared_ptr<downloads::TDownThread> start(const core::RowHandle &row);

    QTemporaryDir served;
    QTemporaryDir downloaded;
    std::unique_ptr<testsite::TestSite> site;
    QTemporaryDir data;
    downloads::TaskLists lists {data.path() + "/"};
    core::GridModel &list = lists.tlDownLoading;
    std::vector<std::string> sentNames; // touched on worker threads, read after they ended
    QObject receiver; // the workers' reports come back on the test's thread
    jobs::Runner transfers {downloads::DownloadCenter::kSimultaneousDownloads};
};

} // namespace downloadtesting
