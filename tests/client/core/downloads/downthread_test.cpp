// The download worker against the test site's faults: what its task learns and its row shows,
// what lies on the disk, and what is sent.
#include "client/core/downloads/downnames.h"
#include "client/core/downloads/listicons.h"
#include "client/core/downloads/resumable.h"
#include "common/files.h"
#include "common/gbk.h"
#include "tests/client/core/downloads/downloadtesting.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <utility>

#include <gtest/gtest.h>

#include <set>

using namespace downloads;
using namespace downloadtesting;
using downloads::downloading::kProgress;

namespace {

// GBK bytes of a name spelled in UTF-8 here.
std::string g(const char *utf8)
{
    return gbk::fromQString(QString::fromUtf8(utf8));
}

std::optional<std::string> savedBytes(const DownloadSite &env, const std::string &name)
{
    return files::readFile(env.savePathOf(name));
}

void waitForEnd(const std::shared_ptr<TDownThread> &worker)
{
    ASSERT_TRUE(WaitUntil([&] { return !worker->isRunning(); }));
    QCoreApplication::processEvents();
}

// Every text the progress cell of a row showed after the one it had, in order, and whether the
// document was in place each time the cell read "100.0%".
struct ProgressLog {
    ProgressLog(DownloadSite &env, core::RowHandle row, std::string name)
    {
        QObject::connect(&env.list, &QAbstractItemModel::dataChanged, &env.list,
            [&env, row, name, this, first = env.list.cell(row, kProgress)] {
                const std::string text = env.list.cell(row, kProgress);
                if (text != (texts.empty() ? first : texts.back()))
                    texts.push_back(text);
                if (text == kDoneProgress && !QFile::exists(env.savePathOf(name)))
                    doneBeforeInPlace = true;
            });
    }
    std::vector<std::string> texts;
    bool doneBeforeInPlace = false;
};

TEST(DownThread, FetchesTheDocumentIntoItsSavePathAndSendsItsName)
{
    DownloadSite env;
    const std::string name = g("01_01_001_002_003_120_2009年 语文.doc");
    const std::string bytes = DocumentBytes(3 * 1024 * 1024 + 17);
    env.putDocument(name, bytes);
    const core::RowHandle row = env.addRow(name);
    ProgressLog log(env, row, name);

    waitForEnd(env.start(row));

    EXPECT_EQ(env.task(row)->status(), TaskStatus::Finished);
    EXPECT_EQ(env.task(row)->bytesDone(), std::int64_t(bytes.size()));
    EXPECT_EQ(env.list.cell(row, kProgress), "100.0%");
    EXPECT_EQ(env.list.cell(row, downloading::kStatus), iconCell(treelist::ListIcon::Finished));
    EXPECT_TRUE(savedBytes(env, name) == bytes);
    EXPECT_FALSE(QFile::exists(partPath(env.savePathOf(name))));
    EXPECT_FALSE(QFile::exists(partInfoPath(env.savePathOf(name))));
    EXPECT_EQ(env.sentNames, std::vector<std::string> {name});
    EXPECT_FALSE(log.doneBeforeInPlace);
    EXPECT_EQ(env.site->requests().at(0).rawPath.find(' '), std::string::npos);
}

// Each fault ends the task with the failure text, no file under the save name and no datagram.
TEST(DownThread, FaultsFailTheTaskWithoutAFileUnderTheSaveName)
{
    struct Case {
        const char *what;
        std::function<void(testsite::TestSite &, const std::string &path)> fault;
    };
    const std::vector<Case> cases = {
        {"not found", [](auto &site, auto &path) { site.failWith(path, 404); }},
        {"server error", [](auto &site, auto &path) { site.failWith(path, 500); }},
        {"dropped connection", [](auto &site, auto &path) { site.dropConnection(path); }},
        {"cut body", [](auto &site, auto &path) { site.cutShort(path, 100000); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DownloadSite env;
        const std::string name = "01_01_001_002_003_300_fault.doc";
        c.fault(*env.site, env.putDocument(name, DocumentBytes(300000)));
        const core::RowHandle row = env.addRow(name);
        waitForEnd(env.start(row));
        EXPECT_EQ(env.task(row)->status(), TaskStatus::Failed);
        EXPECT_FALSE(env.task(row)->failure().empty());
        EXPECT_EQ(env.list.cell(row, kProgress), "\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC") << "GBK bytes of 下载失败";
        EXPECT_EQ(env.list.cell(row, downloading::kStatus), iconCell(treelist::ListIcon::Downloading));
        EXPECT_FALSE(QFile::exists(env.savePathOf(name)));
        EXPECT_TRUE(env.sentNames.empty());
    }
}

TEST(DownThread, RefusesANameThatIsNoPlainFileName)
{
    DownloadSite env;
    const core::RowHandle row = env.addRow("../escape.doc");
    waitForEnd(env.start(row));
    EXPECT_EQ(env.task(row)->status(), TaskStatus::Failed);
    EXPECT_EQ(env.list.cell(row, kProgress), kFailedText);
    EXPECT_TRUE(env.site->requests().empty());
    EXPECT_FALSE(QFile::exists(env.downloaded.path() + "/../escape.doc"));
}

TEST(DownThread, ASlowBodyShowsGrowingProgressAndElapsedTime)
{
    DownloadSite env;
    const std::string name = "01_01_001_002_003_400_slow.doc";
    env.site->slow(env.putDocument(name, DocumentBytes(400 * 1024)), 250 * 1024);
    const core::RowHandle row = env.addRow(name);
    ProgressLog log(env, row, name);
    std::set<std::string> elapsed;
    QObject::connect(&env.list, &QAbstractItemModel::dataChanged, &env.list,
        [&] { elapsed.insert(env.list.cell(row, downloading::kElapsed)); });

    waitForEnd(env.start(row));

    ASSERT_GE(log.texts.size(), 4u);
    for (size_t i = 1; i + 1 < log.texts.size(); ++i)
        EXPECT_LT(std::stod(log.texts[i - 1]), std::stod(log.texts[i])) << log.texts[i];
    EXPECT_EQ(log.texts.back(), "100.0%");
    EXPECT_TRUE(elapsed.count("00:00:01"));
    EXPECT_FALSE(log.doneBeforeInPlace);
}

TEST(DownThread, ALengthNotAnnouncedShowsTheBytesReceived)
{
    DownloadSite env;
    const std::string name = "01_01_001_002_003_900_chunked.doc";
    const std::string bytes = DocumentBytes(900 * 1024);
    env.site->chunked(env.putDocument(name, bytes));
    const core::RowHandle row = env.addRow(name);
    ProgressLog log(env, row, name);

    waitForEnd(env.start(row));

    ASSERT_GE(log.texts.size(), 2u);
    EXPECT_NE(log.texts.front().find(" KB"), std::string::npos) << log.texts.front();
    EXPECT_EQ(log.texts.back(), "100.0%");
    EXPECT_EQ(env.task(row)->bytesDone(), std::int64_t(bytes.size()));
    EXPECT_TRUE(savedBytes(env, name) == bytes);
}

TEST(DownThread, ARemovedRowLetsItsWorkerFinishAndSave)
{
    DownloadSite env;
    const std::string name = "01_01_001_002_003_300_removed.doc";
    const std::string bytes = DocumentBytes(300 * 1024);
    env.site->slow(env.putDocument(name, bytes), 300 * 1024);
    const core::RowHandle row = env.addRow(name);
    const auto worker = env.start(row);
    ASSERT_TRUE(WaitUntil([&] { return env.task(row)->bytesDone() > 0; }));
    env.list.deleteRow(row);

    waitForEnd(worker);

    EXPECT_TRUE(savedBytes(env, name) == bytes);
    EXPECT_EQ(env.sentNames, std::vector<std::string> {name});
}

TEST(DownThread, PauseHoldsTheTransferAndResumeFinishesIt)
{
    DownloadSite env;
    const std::string name = "01_01_001_002_003_500_pause.doc";
    const std::string bytes = DocumentBytes(500 * 1024);
    env.site->slow(env.putDocument(name, bytes), 500 * 1024);
    const core::RowHandle row = env.addRow(name);
    const auto worker = env.start(row);
    ASSERT_TRUE(WaitUntil([&] { return env.task(row)->bytesDone() > 0; }));

    worker->pause();
    ASSERT_TRUE(WaitUntil([&] { return partSize(env.savePathOf(name)) > 0; }));
    // The report of the last read before the pause may still be on its way on a busy machine.
    std::int64_t held = env.task(row)->bytesDone();
    ASSERT_TRUE(WaitUntil([&] {
        ProcessEventsFor(std::chrono::milliseconds(300));
        const std::int64_t before = std::exchange(held, env.task(row)->bytesDone());
        return before == held;
    }));
    const std::string shown = env.list.cell(row, kProgress);
    ProcessEventsFor(std::chrono::milliseconds(1500));
    EXPECT_TRUE(worker->isPaused());
    EXPECT_EQ(env.task(row)->bytesDone(), held);
    EXPECT_EQ(env.list.cell(row, kProgress), shown);
    EXPECT_FALSE(QFile::exists(env.savePathOf(name)));

    worker->resume();
    waitForEnd(worker);
    EXPECT_TRUE(savedBytes(env, name) == bytes);
    EXPECT_EQ(env.site->requestCount("/doc/" + name), 1u);
}

// The server drops the connection while the worker is paused: resuming asks for the rest with
// a range, or fetches it all again when the server answers a range with the whole document.
TEST(DownThread, ResumeAfterTheConnectionWasDroppedContinuesWithARange)
{
    for (const bool serverIgnoresRanges : {false, true}) {
        SCOPED_TRACE(serverIgnoresRanges ? "server ignores ranges" : "server honours ranges");
        DownloadSite env;
        const std::string name = "01_01_001_002_003_800_drop.doc";
        const std::string bytes = DocumentBytes(800 * 1024);
        const std::string path = env.putDocument(name, bytes);
        env.site->cutShort(path, 200 * 1024);
        const core::RowHandle row = env.addRow(name);
        const auto worker = env.start(row);
        worker->pause();
        // The server sends its part and closes while nobody reads.
        ProcessEventsFor(std::chrono::milliseconds(500));
        if (serverIgnoresRanges)
            env.site->ignoreRanges(path);
        else
            env.site->clearFault(path);
        worker->resume();
        waitForEnd(worker);

        EXPECT_TRUE(savedBytes(env, name) == bytes);
        const auto requests = env.site->requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].range.rfind("bytes=", 0), 0u) << requests[1].range;
    }
}

// A task that failed (or whose client ended) keeps its partial file; a new worker for the same
// save path continues it when the server still offers the same document, and starts over when
// the server ignores ranges or the document changed.
TEST(DownThread, ANewWorkerContinuesThePartialFileOfAnEarlierOne)
{
    struct Case {
        const char *what;
        bool ignoreRanges;
        bool changeDocument;
        bool continued;
    };
    for (const Case &c : {Case {"same document", false, false, true}, Case {"ranges ignored", true, false, false},
             Case {"document changed", false, true, false}}) {
        SCOPED_TRACE(c.what);
        DownloadSite env;
        const std::string name = "01_01_001_002_003_600_again.doc";
        std::string bytes = DocumentBytes(600 * 1024);
        const std::string path = env.putDocument(name, bytes);
        env.site->cutShort(path, 250 * 1024);
        waitForEnd(env.start(env.addRow(name)));
        ASSERT_EQ(partSize(env.savePathOf(name)), 250 * 1024);
        // A mark in the partial file shows whether it was continued or fetched again.
        {
            QFile part(partPath(env.savePathOf(name)));
            ASSERT_TRUE(part.open(QIODevice::ReadWrite));
            part.write("#");
        }

        env.site->clearFault(path);
        if (c.ignoreRanges)
            env.site->ignoreRanges(path);
        if (c.changeDocument) {
            QThread::msleep(20); // another modification time
            bytes = DocumentBytes(600 * 1024, 'A');
            env.putDocument(name, bytes);
        }
        env.site->clearRequests();
        const core::RowHandle row = env.addRow(name);
        waitForEnd(env.start(row));

        EXPECT_EQ(env.task(row)->status(), TaskStatus::Finished);
        EXPECT_EQ(env.list.cell(row, kProgress), "100.0%");
        std::string expected = bytes;
        if (c.continued)
            expected[0] = '#';
        EXPECT_TRUE(savedBytes(env, name) == expected);
        const auto requests = env.site->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].range, "bytes=256000-");
        EXPECT_FALSE(QFile::exists(partPath(env.savePathOf(name))));
    }
}

// The low-speed time-out gives up a document that trickles, but never one that was paused for
// longer than that time: its connection is continued with a range instead.
TEST(DownThread, ATricklingDocumentIsGivenUpAndALongPauseIsNot)
{
    DownloadSite env;
    const std::string name = "01_01_001_002_003_200_trickle.doc";
    const std::string bytes = DocumentBytes(200 * 1024);
    const std::string path = env.putDocument(name, bytes);
    FetchOptions quick;
    quick.lowSpeedTime = std::chrono::milliseconds(1000);
    const std::string url = env.docBase() + name;

    env.site->slow(path, 2);
    EXPECT_THROW(fetchResumable(url, env.savePathOf(name), quick), TransferError);
    EXPECT_FALSE(QFile::exists(env.savePathOf(name)));

    env.site->slow(path, 100 * 1024);
    removePartFiles(env.savePathOf(name));
    bool paused = false;
    quick.waitWhilePaused = [&paused] {
        if (paused)
            return false;
        paused = true;
        QThread::msleep(2500);
        return true;
    };
    fetchResumable(url, env.savePathOf(name), quick);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(savedBytes(env, name) == bytes);
}

} // namespace
