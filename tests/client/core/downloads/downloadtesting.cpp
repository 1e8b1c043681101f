/*
 * Builds the fixtures the download tests share: document bytes that follow a fixed pattern,
 * event-loop waits with a deadline, and a DownloadSite. The DownloadSite serves a temporary doc/
 * folder, saves into a second temporary folder, and starts workers on rows of its task lists. A
 * test puts a document, adds a row for it, then starts that row's worker. Names travel as GBK
 * bytes and become paths only where the disk is touched.
 */
#include "tests/client/core/downloads/downloadtesting.h"

#include "common/files.h"
#include "common/gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <mutex>

namespace downloadtesting {

std::string DocumentBytes(size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(seed + (i * 7 + i / 251) % 26);
    return bytes;
}

bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // done() is tested before the clock, so the loop returns true as soon as the condition holds
    // and returns false only after a check that failed past the deadline.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void ProcessEventsFor(std::chrono::milliseconds span)
{
    // The predicate is never true, so this always runs for the whole span and throws away the
    // false result.
    WaitUntil([] { return false; }, span);
}

DownloadSite::DownloadSite()
{
    // doc/ has to exist before the site starts serving, because putDocument writes straight into
    // it.
    QDir(served.path()).mkpath("doc");
    site = std::make_unique<testsite::TestSite>(served.path());
}

std::string DownloadSite::putDocument(const std::string &name, const std::string &bytes)
{
    // The file on disk takes the path form of the GBK name, while the returned site path keeps the
    // raw name bytes.
    files::writeFileAtomically(served.path() + "/doc/" + gbk::toPath(name), bytes);
    return "/doc/" + name;
}

QString DownloadSite::savePathOf(const std::string &name) const
{
    return gbk::toPath(saveDir() + name);
}

std::string DownloadSite::saveDir() const
{
    return gbk::fromPath(downloaded.path()) + "/";
}

core::RowHandle DownloadSite::addRow(const std::string &name)
{
    return lists
        .addDownloading(
            gbk::toQString(name), "1 KB", QString::fromStdString(docBase()), gbk::toQString(name), savePathOf(name))
        ->row();
}

std::shared_ptr<downloads::TDownThread> DownloadSite::start(const core::RowHandle &row)
{
    // These are static, so the count numbers workers across every DownloadSite in the process,
    // starting at 1. The mutex guards sentNames, which the callback appends to on worker threads.
    static std::mutex mutex;
    static std::size_t started = 0;
    const auto task = lists.taskOf(row);
    auto worker = downloads::TDownThread::Start(transfers, &receiver, task, [this](const std::string &name) {
        std::lock_guard lock(mutex);
        sentNames.push_back(name);
    });
    task->started(worker, ++started);
    return worker;
}

} // namespace downloadtesting
