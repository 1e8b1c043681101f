// Speed and memory of the download workers, run by hand: build/default/bench/downloads_bench.
//  1. One 200 MB document from the test site on loopback through TDownThread with its hand-offs
//     to the GUI thread, against `curl -s -o FILE URL` on the same file in the same run.
//  2. Peak resident memory while downloading 20 MB and while downloading 200 MB.
//  3. 200 tasks queued at once: all complete; the longest stall of the GUI thread.
//  4. Writing the task lists of 2000 rows each, as the exit does.
#include "client/core/downloads/downloadcenter.h"
#include "client/core/downloads/downloadtasks.h"
#include "client/core/downloads/downnames.h"
#include "client/core/downloads/downthread.h"
#include "client/core/downloads/listicons.h"
#include "client/core/downloads/resumable.h"
#include "client/core/downloads/tasklists.h"
#include "client/core/treelistfile.h"
#include "common/gbk.h"
#include "common/jobs.h"
#include "site/testsite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {

// 1,048,576 bytes, the piece size for writing documents and the divisor for the printed sizes.
constexpr std::int64_t kMegabyte = 1 << 20;

// Fills one 1 MB piece with a repeating a–z pattern and writes it until the size is reached, the
// last write cut short: 256 * 1024 bytes is a single write of 262,144. A failed open throws, which
// main reports.
void writeDocument(const QString &path, std::int64_t bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    std::string piece(size_t(kMegabyte), '\0');
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] = char('a' + i % 26);
    for (std::int64_t left = bytes; left > 0; left -= kMegabyte)
        file.write(piece.data(), std::min<std::int64_t>(left, kMegabyte));
}

// Resident memory now, in kilobytes.
long residentKb()
{
    // VmRSS is in kilobytes. substr(6) leaves the padded number and " kB", and stol skips the
    // spaces and stops at the unit. The result is 0 when the line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Processor time of the calling thread, in milliseconds.
double threadCpuMs()
{
    // Counts only the calling thread, so the workers' processor time is left out; 2 s and
    // 500,000,000 ns give 2500 ms.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

std::string loadAverage()
{
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    // The first line carries no newline, which the caller's format expects.
    return line + "\n";
}

// The documents are written under doc/ before the site is built over the folder. The site,
// declared after the folder, is destroyed first.
struct Served {
    QTemporaryDir folder;
    std::unique_ptr<testsite::TestSite> site;
    Served(const std::vector<std::pair<std::string, std::int64_t>> &documents)
    {
        QDir(folder.path()).mkpath("doc");
        for (const auto &[name, bytes] : documents)
            writeDocument(folder.path() + "/doc/" + QString::fromStdString(name), bytes);
        site = std::make_unique<testsite::TestSite>(folder.path());
    }
};

double curlSeconds(const std::string &url, const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    // execute returns the exit code, and a curl that fails or cannot start gives a nonzero value,
    // which throws. The time includes process start-up.
    if (QProcess::execute("curl", {"-s", "-o", target, QString::fromStdString(url)}) != 0)
        throw std::runtime_error("curl failed");
    return timer.nsecsElapsed() / 1e9;
}

struct WorkerRun {
    double seconds = 0;
    // Stays 0 when memory is not sampled.
    long peakKb = 0;
};

// One TDownThread for a task of a downloading list, the event loop running the hand-offs
// meanwhile; resident memory is sampled every 20 ms when asked.
WorkerRun workerRun(const std::string &base, const std::string &name, const QString &saveDir, bool sampleMemory)
{
    QTemporaryDir data;
    downloads::TaskLists lists(data.path() + "/");
    const QString save = saveDir + "/" + QString::fromStdString(name);
    const auto task = lists.addDownloading(
        QString::fromStdString(name), "", QString::fromStdString(base), QString::fromStdString(name), save);
    WorkerRun run;
    QEventLoop loop;
    QTimer ended, sample;
    QElapsedTimer timer;
    timer.start();
    QObject receiver;
    // A runner for a single transfer, so this task's worker is the only one.
    jobs::Runner transfers(1);
    const auto worker = downloads::TDownThread::Start(transfers, &receiver, task, nullptr);
    task->started(worker, 1);
    // Polls every 5 ms and quits the loop once the worker has stopped.
    QObject::connect(&ended, &QTimer::timeout, [&] {
        if (!worker->isRunning())
            loop.quit();
    });
    // A peak that rises and falls between two 20 ms samples is missed.
    QObject::connect(&sample, &QTimer::timeout, [&] { run.peakKb = std::max(run.peakKb, residentKb()); });
    ended.start(5);
    if (sampleMemory)
        sample.start(20);
    loop.exec();
    // Handles events still queued when the loop quit, before the status is read.
    QCoreApplication::processEvents();
    run.seconds = timer.nsecsElapsed() / 1e9;
    if (task->status() != downloads::TaskStatus::Finished)
        throw std::runtime_error("the download failed");
    // Removes the saved file, so the next run starts without it.
    QFile::remove(save);
    return run;
}

void throughput()
{
    Served served({{"big.doc", 200 * kMegabyte}, {"small.doc", 20 * kMegabyte}});
    QTemporaryDir out;
    const std::string base = served.site->url("/doc/");
    // Warm the page cache so neither side reads the disk.
    curlSeconds(base + "big.doc", out.path() + "/warm");
    QFile::remove(out.path() + "/warm");
    // Measured after the warm-up, so curl and the worker both read cached pages.
    const double curl = curlSeconds(base + "big.doc", out.path() + "/curl.doc");
    QFile::remove(out.path() + "/curl.doc");
    const WorkerRun ours = workerRun(base, "big.doc", out.path(), false);
    std::printf("200 MB on loopback: curl %.3f s, TDownThread %.3f s, throughput ratio %.2f (aim >= 0.9)\n", curl,
        ours.seconds, curl / ours.seconds);
    const long before = residentKb();
    // The 20 MB run comes first, so the difference shows growth with file size. For example,
    // 60,000 KB against 52,000 KB is 8000 / 1024 = 7.8 MB.
    const WorkerRun small = workerRun(base, "small.doc", out.path(), true);
    const WorkerRun big = workerRun(base, "big.doc", out.path(), true);
    std::printf("peak resident memory: before %ld KB, 20 MB download %ld KB, 200 MB download %ld KB, "
                "difference %.1f MB (aim < 16 MB)\n",
        before, small.peakKb, big.peakKb, (big.peakKb - small.peakKb) / 1024.0);
}

void manyTasks()
{
    constexpr int kTasks = 200;
    std::vector<std::pair<std::string, std::int64_t>> documents;
    for (int i = 0; i < kTasks; ++i)
        documents.emplace_back("01_01_001_002_003_256_task" + std::to_string(i) + ".doc", 256 * 1024);
    Served served(documents);
    QTemporaryDir app;
    downloads::TaskLists lists(app.path() + "/");
    QObject receiver;
    jobs::Runner transfers(downloads::DownloadCenter::kSimultaneousDownloads);
    downloads::DownloadTasks tasks(lists, transfers, &receiver, nullptr);
    const QString saveDir = app.path() + "/";
    const QString docBase = QString::fromStdString(served.site->url("/doc/"));

    QElapsedTimer sinceTick, total;
    qint64 longestStallMs = 0;
    QTimer tick;
    tick.setInterval(10);
    // Measures the gap between ticks due every 10 ms. The printed stall subtracts those 10 ms, so
    // a largest gap of 35 ms reports 25.
    QObject::connect(&tick, &QTimer::timeout, [&] { longestStallMs = std::max(longestStallMs, sinceTick.restart()); });
    QTimer scheduler;
    scheduler.setInterval(1000);
    qint64 longestTickMs = 0;
    // Every second the scheduler tick runs on the GUI thread; its longest run is kept apart from
    // the stalls.
    QObject::connect(&scheduler, &QTimer::timeout, [&] {
        QElapsedTimer tickTimer;
        tickTimer.start();
        tasks.listenTick();
        longestTickMs = std::max(longestTickMs, tickTimer.elapsed());
    });
    total.start();
    sinceTick.start();
    tick.start();
    scheduler.start();
    QElapsedTimer queuing;
    queuing.start();
    // Wall time minus this thread's processor time shows how long queuing waited rather than
    // worked.
    const double queuingCpuStart = threadCpuMs();
    for (const auto &[name, bytes] : documents)
        tasks.AddDownload(docBase, QString::fromStdString(name), "256 KB", QString::fromStdString(name), saveDir);
    const qint64 queuingMs = queuing.elapsed();
    const double queuingCpuMs = threadCpuMs() - queuingCpuStart;
    // Stops after 120 s even if tasks are unfinished. The printed count then falls short of 200.
    while (lists.tlDowned.childCount() < kTasks && total.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("%d tasks queued at once: %d completed in %.2f s, longest GUI stall %lld ms (aim <= 100 ms; "
                "queuing took %lld ms, %.1f ms of it on the processor; the longest scheduler tick %lld ms)\n",
        kTasks, lists.tlDowned.childCount(), total.elapsed() / 1000.0, longestStallMs - 10, queuingMs, queuingCpuMs,
        longestTickMs);
    std::printf("load average while measuring: %s", loadAverage().c_str());
}

// The lists are read from files the bench writes, so that the same rows are written whatever
// the lists keep in memory.
void listFiles()
{
    constexpr int kRows = 2000;
    constexpr int kWrites = 20;
    const auto icon = [](treelist::ListIcon shown) { return downloads::iconCell(shown); };
    using treelist::ListIcon;
    QTemporaryDir app;
    const QString dataDir = app.path() + "/";
    namespace names = downloads::listfiles;
    core::GridModel downloading(downloads::downloading::kColumns), downed(downloads::downed::kColumns),
        read(downloads::readlist::kColumns);
    // Odd rows are paused and even rows downloading, and each downloading row ends with i + 1.
    for (int i = 0; i < kRows; ++i) {
        const std::string name = "01_01_001_002_003_256_task" + std::to_string(i) + ".doc";
        downloading.appendRow(
            {icon(i % 2 ? ListIcon::Paused : ListIcon::Downloading), "task " + std::to_string(i), "256 KB", "37.5%",
                "00:01:02", "http://127.0.0.1/doc/", name, "/home/user/doc/" + name, std::to_string(i + 1)});
        downed.appendRow({icon(ListIcon::Finished), "done " + std::to_string(i), "256 KB", "2026-12-13 01:02:03",
            "/home/user/doc/" + name});
        read.appendRow({"False", "read " + std::to_string(i), icon(ListIcon::Read), icon(ListIcon::Download),
            "http://127.0.0.1/doc/", "/home/user/swf/" + name, "33 KB"});
    }
    core::WriteTreeListFile(downloading, dataDir + QString::fromStdString(names::DownloadingList));
    core::WriteTreeListFile(downed, dataDir + QString::fromStdString(names::DownedList));
    core::WriteTreeListFile(read, dataDir + QString::fromStdString(names::ReadList));
    // Loads the files just written and rebuilds the tasks before the clock starts, so only saving
    // is timed.
    downloads::TaskLists lists(dataDir);
    lists.LoadTaskLists();
    lists.RebuildAllTasks();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kWrites; ++i)
        lists.SaveTaskLists();
    // Total nanoseconds over the 20 writes: 300 ms in all prints 15.0.
    std::printf("task list files (downloading and read lists of %d rows, all tasks of %d, an empty bin) written in "
                "%.1f ms (mean of %d)\n",
        kRows, 2 * kRows, timer.nsecsElapsed() / 1e6 / kWrites, kWrites);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The parts run in order; an exception in one skips the rest and the exit code is 1.
    try {
        throughput();
        manyTasks();
        listFiles();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "downloads_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
