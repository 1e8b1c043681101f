#include "client/core/downloads/downthread.h"

#include "client/core/downloads/downnames.h"
#include "client/core/downloads/resumable.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/workers.h"
#include "formats/siteaddresses.h"

#include <QFileInfo>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

namespace downloads {

namespace {

constexpr auto kPausePoll = std::chrono::milliseconds(50);
constexpr auto kShowEvery = std::chrono::milliseconds(100);
constexpr int kWorkerNice = 5;

// A transfer waits for the network, not for the processor: on a busy processor the GUI thread
// goes first, so queuing hundreds of tasks at once never freezes the window.
void YieldToTheWindow()
{
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), kWorkerNice);
}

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

std::shared_ptr<TDownThread> TDownThread::Start(const std::shared_ptr<Task> &task, DownloadedSender sendDownloaded)
{
    std::shared_ptr<TDownThread> worker(new TDownThread(task, std::move(sendDownloaded)));
    workers::Start([worker](const workers::StopFlag &stop) { worker->DownFile(stop); });
    return worker;
}

void TDownThread::DownFile(const std::atomic_bool &stop)
{
    YieldToTheWindow();
    FStartTime = std::chrono::steady_clock::now();
    try {
        if (!m_plainName)
            throw TransferError(FUrl + " names no plain file");
        FetchOptions options;
        options.progress = [this](std::int64_t received, std::int64_t total) { ShowProgress(received, total); };
        options.waitWhilePaused = [this, &stop] { return waitWhilePaused(stop); };
        options.cancelled = [this, &stop] { return stop.load() || m_abandoned.load(); };
        const Fetched fetched = fetchResumable(requestAddress(FUrl), m_savePath, options);
        ShowDone();
        // A document another row's worker fetched meanwhile is announced once, by that worker.
        if (fetched == Fetched::ByThisCall && m_sendDownloaded)
            m_sendDownloaded(formats::LastUrlSegment(FUrl));
    } catch (const std::exception &error) {
        m_failure = error.what();
        ShowFailed();
    }
    m_ended = true;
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

// Returns true when the worker waited: the connection may have been dropped meanwhile.
bool TDownThread::waitWhilePaused(const std::atomic_bool &stop)
{
    std::unique_lock lock(m_pauseMutex);
    bool waited = false;
    while (m_paused && !stop.load() && !m_abandoned.load()) {
        waited = true;
        m_pauseChanged.wait_for(lock, kPausePoll);
    }
    return waited;
}

// Hands over only when the text a list shows changes, and the progress at most ten times a second:
// the body arrives in pieces of kilobytes, and each hand-off makes the transfer wait for the GUI
// thread.
void TDownThread::ShowProgress(std::int64_t received, std::int64_t total)
{
    const auto now = std::chrono::steady_clock::now();
    const auto spent = since(FStartTime);
    std::string elapsed = elapsedText(spent);
    if (elapsed == m_shownElapsed && now - m_lastShown < kShowEvery)
        return;
    std::string progress = progressText(received, total);
    if (progress == m_shownProgress && elapsed == m_shownElapsed)
        return;
    m_lastShown = now;
    m_shownProgress = progress;
    m_shownElapsed = elapsed;
    report([received, total, spent](Task &task) { task.transferred(received, total, spent); });
}

void TDownThread::ShowDone()
{
    const auto spent = since(FStartTime);
    const std::int64_t bytes = QFileInfo(m_savePath).size();
    report([bytes, spent](Task &task) { task.finished(bytes, spent); });
}

void TDownThread::ShowFailed()
{
    report([why = m_failure](Task &task) { task.failed(why); });
}

void TDownThread::report(std::function<void(Task &)> step)
{
    workers::handOff([this, step = std::move(step)] {
        if (const auto task = m_task.lock())
            step(*task);
    });
}

} // namespace downloads
