#include "client/core/downloads/downloadtasks.h"

#include "client/core/downloads/downnames.h"
#include "common/files.h"

namespace downloads {

using core::GridModel;
using core::GridUpdate;
using core::RowHandle;

DownloadTasks::DownloadTasks(TaskLists &lists, DownloadedSender sendDownloaded)
    : m_lists(lists)
    , m_sendDownloaded(std::move(sendDownloaded))
{
    m_lists.setStillFetched([this](const RowHandle &row) { return StillFetched(row); });
}

RowHandle DownloadTasks::AddDownload(const std::string &baseAddress, int, const std::string &name,
    const std::string &size, const std::string &fileName, const std::string &downDirPath)
{
    GridModel &list = m_lists.tlDownLoading;
    RowHandle row;
    {
        GridUpdate update(list);
        row = list.appendRow({m_lists.icons().downloading, name, size, "0%", "00:00:00", baseAddress, fileName,
            downDirPath + fileName, ""});
    }
    StartWorker(row, baseAddress + fileName);
    return row;
}

void DownloadTasks::StartWorker(const RowHandle &row, const std::string &address)
{
    m_threads.push_back(
        TDownThread::Start(address, m_lists.icons().finished, m_lists.tlDownLoading, row, m_sendDownloaded));
    m_lists.tlDownLoading.setCell(row, downloading::kThreadNumber, std::to_string(m_threads.size()));
}

// The row shows the downloading icon again: a row paused in an earlier run would otherwise
// show the paused icon while its new worker runs. A row whose own worker is still running gets
// no second one, which would only wait for the first: a paused one is resumed instead.
void DownloadTasks::RestartTask(const RowHandle &row)
{
    if (const auto worker = WorkerOf(row))
        return setPaused(row, worker, false);
    GridModel &list = m_lists.tlDownLoading;
    list.setCell(row, downloading::kStatus, m_lists.icons().downloading);
    StartWorker(row, list.cell(row, downloading::kUrl) + list.cell(row, downloading::kFileName));
}

std::shared_ptr<TDownThread> DownloadTasks::WorkerOf(const RowHandle &row) const
{
    auto worker = lastWorkerOf(row);
    return worker && worker->IsRunning() ? worker : nullptr;
}

std::string DownloadTasks::failureOf(const RowHandle &row) const
{
    const auto worker = lastWorkerOf(row);
    return worker ? worker->failure() : std::string();
}

std::shared_ptr<TDownThread> DownloadTasks::lastWorkerOf(const RowHandle &row) const
{
    const std::string number = m_lists.tlDownLoading.cell(row, downloading::kThreadNumber);
    size_t index = 0;
    try {
        index = std::stoul(number);
    } catch (const std::exception &) {
        return nullptr; // an empty or foreign number names no worker
    }
    if (index < 1 || index > m_threads.size())
        return nullptr;
    const std::shared_ptr<TDownThread> &worker = m_threads[index - 1];
    return worker->row() == row ? worker : nullptr;
}

void DownloadTasks::setPaused(const RowHandle &row, const std::shared_ptr<TDownThread> &worker, bool paused)
{
    if (paused)
        worker->Pause();
    else
        worker->Resume();
    m_lists.tlDownLoading.setCell(
        row, downloading::kStatus, paused ? m_lists.icons().paused : m_lists.icons().downloading);
}

void DownloadTasks::TogglePause(const RowHandle &row)
{
    if (m_lists.tlDownLoading.cell(row, downloading::kProgress) == kDoneProgress)
        return;
    if (const auto worker = WorkerOf(row))
        setPaused(row, worker, !worker->IsPaused());
}

void DownloadTasks::StartAll()
{
    for (const RowHandle &row : m_lists.tlDownLoading.children()) {
        if (m_lists.tlDownLoading.cell(row, downloading::kProgress) == kDoneProgress)
            continue;
        if (const auto worker = WorkerOf(row))
            setPaused(row, worker, false);
        else
            RestartTask(row);
    }
}

void DownloadTasks::PauseAll()
{
    for (const RowHandle &row : m_lists.tlDownLoading.children()) {
        if (const auto worker = WorkerOf(row);
            worker && !worker->IsPaused() && m_lists.tlDownLoading.cell(row, downloading::kProgress) != kDoneProgress)
            setPaused(row, worker, true);
    }
}

DownloadTasks::Tick DownloadTasks::ListenTick()
{
    GridModel &list = m_lists.tlDownLoading;
    Tick tick;
    std::vector<TaskLists::Finished> &finished = tick.moved;
    {
        GridUpdate update(list);
        const std::vector<RowHandle> rows = list.children();
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (list.cell(*it, downloading::kProgress) != kDoneProgress)
                continue;
            finished.push_back({list.cell(*it, downloading::kName), list.cell(*it, downloading::kSize),
                list.cell(*it, downloading::kSavePath)});
            list.deleteRow(*it);
        }
    }
    if (finished.empty())
        return tick;
    try {
        m_lists.AddDowned(finished);
    } catch (const files::FileError &error) {
        m_lists.RebuildAllTasks();
        tick.saveFailure = error.what();
    }
    return tick;
}

bool DownloadTasks::StillFetched(const RowHandle &row)
{
    const auto worker = WorkerOf(row);
    if (!worker)
        return false;
    if (!worker->IsPaused())
        return true;
    worker->Abandon();
    return false;
}

} // namespace downloads
