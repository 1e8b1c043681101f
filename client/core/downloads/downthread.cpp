#include "client/core/downloads/downthread.h"

#include "client/core/downloads/downnames.h"
#include "client/core/downloads/resumable.h"
#include "common/files.h"
#include "common/gbk.h"
#include "formats/siteaddresses.h"

#include <QFileInfo>

#include <chrono>

namespace downloads {

namespace {

constexpr auto kPausePoll = std::chrono::milliseconds(50);
constexpr auto kShowEvery = std::chrono::milliseconds(100);

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

// The address is sent as the site names it, in GBK bytes.
TDownThread::TDownThread(const std::shared_ptr<Task> &task, DownloadedSender sendDownloaded)
    : FUrl(gbk::fromQString(task->address()))
    , m_task(task)
    , m_savePath(task->savePath())
    , m_sendDownloaded(std::move(sendDownloaded))
{
    const QString &fileName = task->fileName();
    // The save path is the download folder followed by the site's name, which must stay a
    // plain name inside that folder.
    m_plainName = files::isPlainName(gbk::fromQString(fileName)) && m_savePath.size() > fileName.size()
        && m_savePath.endsWith(fileName);
}

std::shared_ptr<TDownThread> TDownThread::Start(
    jobs::Runner &transfers, QObject *receiver, const std::shared_ptr<Task> &task, DownloadedSender sendDownloaded)
{
    std::shared_ptr<TDownThread> worker(new TDownThread(task, std::move(sendDownloaded)));
    transfers.run(
        receiver,
        [worker](jobs::Control &control) {
            // A cancelled job reports nothing: the worker says itself that it ended.
            struct EndIfCancelled {
                TDownThread &worker;
                const jobs::Control &control;
                ~EndIfCancelled()
                {
                    if (control.cancelled())
                        worker.m_ended = true;
                }
            } endIfCancelled {*worker, control};
            return worker->DownFile(control);
        },
        [worker](jobs::Result<Done> result) { worker->ended(result); },
        [worker](const jobs::Progress &step) { worker->showTransferred(step); });
    return worker;
}

TDownThread::Done TDownThread::DownFile(jobs::Control &control)
{
    FStartTime = std::chrono::steady_clock::now();
    if (!m_plainName)
        throw TransferError(FUrl + " names no plain file");
    FetchOptions options;
    options.progress = [this, &control](
                           std::int64_t received, std::int64_t total) { ShowProgress(received, total, control); };
    options.waitWhilePaused = [this, &control] { return waitWhilePaused(control); };
    options.cancelled = [this, &control] { return control.cancelled() || m_abandoned.load(); };
    const Fetched fetched = fetchResumable(requestAddress(FUrl), m_savePath, options);
    const Done done {QFileInfo(m_savePath).size(), since(FStartTime)};
    // A document another row's worker fetched meanwhile is announced once, by that worker.
    if (fetched == Fetched::ByThisCall && m_sendDownloaded)
        m_sendDownloaded(formats::LastUrlSegment(FUrl));
    return done;
}

void TDownThread::pause()
{
    std::lock_guard lock(m_pauseMutex);
    m_paused = true;
}

void TDownThread::resume()
{
    std::lock_guard lock(m_pauseMutex);
    m_paused = false;
    m_pauseChanged.notify_all();
}

bool TDownThread::isPaused() const
{
    std::lock_guard lock(m_pauseMutex);
    return m_paused;
}

void TDownThread::abandon()
{
    m_abandoned = true;
    resume();
}

// Returns true when the worker waited: the connection may have been dropped meanwhile. A paused
// worker leaves its place on the transfer runner to the next queued task while it waits.
bool TDownThread::waitWhilePaused(const jobs::Control &control)
{
    std::unique_lock lock(m_pauseMutex);
    const auto held = [&] { return m_paused && !control.cancelled() && !m_abandoned.load(); };
    if (!held())
        return false;
    control.whileIdle([&] {
        while (held())
            m_pauseChanged.wait_for(lock, kPausePoll);
    });
    return true;
}

// Reports only when the text a list shows changes, and the progress at most ten times a second:
// the body arrives in pieces of kilobytes, and each report is an event for the GUI thread.
void TDownThread::ShowProgress(std::int64_t received, std::int64_t total, jobs::Control &control)
{
    const auto now = std::chrono::steady_clock::now();
    std::string elapsed = elapsedText(since(FStartTime));
    if (elapsed == m_shownElapsed && now - m_lastShown < kShowEvery)
        return;
    std::string progress = progressText(received, total);
    if (progress == m_shownProgress && elapsed == m_shownElapsed)
        return;
    m_lastShown = now;
    m_shownProgress = progress;
    m_shownElapsed = elapsed;
    control.progress({received, total, {}});
}

// The step was made on the worker after FStartTime was set, so the time since then is the
// transfer's own.
void TDownThread::showTransferred(const jobs::Progress &step)
{
    if (const auto task = m_task.lock())
        task->transferred(step.done, step.total, since(FStartTime));
}

void TDownThread::ended(jobs::Result<Done> &result)
{
    try {
        const Done done = result.value();
        m_ended = true;
        if (const auto task = m_task.lock())
            task->finished(done.bytes, done.spent);
    } catch (const std::exception &error) {
        m_failure = error.what();
        m_ended = true;
        if (const auto task = m_task.lock())
            task->failed(m_failure);
    }
}

} // namespace downloads
