// Downloading a large paper as a person does: queued from the catalog's download icon, watched,
// paused and resumed, the client ended and started again, continued, found among the downloaded
// papers. Queued twice, or started again while it runs, it never becomes a damaged document; a
// crash keeps the task; a paper the site lacks says so.
#include "client/core/downloads/listicons.h"
#include "client/core/downloads/tasklists.h"
#include "common/files.h"
#include "common/gbk.h"
#include "tests/journeys/journey.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTreeView>

#include <algorithm>

using namespace journey;
using namespace std::chrono_literals;

namespace {

// The rate the demo site is started with, kept low so that a large paper stays under way long
// enough to be paused, queued again or killed midway.
constexpr int kSlowRateKb = 2048;
// The wait for steps that need most or all of a download; the other waits use WaitUntil's default.
constexpr std::chrono::milliseconds kDownloadWait {120000};

// A paper of the demo site with a large document.
struct LargePaper {
    QString fullName; // the document's name on the site and in the download folder
    QString name; // what the lists show
    std::string bytes;
};

LargePaper largestPaper()
{
    const QDir documents(DemoSite::generated() + "/doc");
    // QDir::Size sorts the largest file first, so front() is the largest document; the generated
    // folder must hold at least one file.
    const QFileInfoList byDescendingSize = documents.entryInfoList(QDir::Files, QDir::Size);
    const QFileInfo &largest = byDescendingSize.front();
    const QString fullName = largest.fileName();
    // The shown name is the part after the last underscore up to the first dot:
    // "01_11_022_033_000_356_Algebra.doc" gives "Algebra".
    const QString name = fullName.section('_', -1).section('.', 0, 0);
    return {fullName, name, files::readFile(largest.filePath()).value_or("")};
}

// The share a progress cell shows ("37.5%"); -1 for anything else.
double percent(const QString &progress)
{
    bool ok = false;
    // Works on a copy so the original text can still be checked for its trailing '%'. "37.5%"
    // gives 37.5, while a failure caption or a bare number gives -1.
    const double value = QString(progress).remove('%').toDouble(&ok);
    return ok && progress.endsWith('%') ? value : -1;
}

void queueFromCatalog(Client &client, const QString &name)
{
    ASSERT_NO_FATAL_FAILURE(client.openPage(u8("试题库")));
    client.search(name);
    auto *papers = client.find<QTreeView>("tlShiTiInfo");
    // Search results arrive asynchronously, so the test waits for a row whose column 1 shows the
    // name before clicking its download cell.
    ASSERT_TRUE(WaitUntil([&] { return rowShowing(papers, name, 1).isValid(); }))
        << "the search finds " << name.toStdString();
    ASSERT_NO_FATAL_FAILURE(clickCell(papers, rowShowing(papers, name, 1), u8("下载")));
}

// The paper's first task in the download center; none while it has none.
std::shared_ptr<downloads::Task> taskOf(const Client &client, const LargePaper &paper)
{
    // Only the downloading list is searched, so a task that has moved to the downloaded list gives
    // nullptr.
    for (const auto &task : client.downloadTasks().downloading()) {
        if (task->name() == paper.name)
            return task;
    }
    return nullptr;
}

// The partial file has not grown for a while, as a person sees the progress stand still; polled
// through the event loop.
class HoldsStill {
public:
    explicit HoldsStill(QString path)
        : m_path(std::move(path))
    {
        m_since.start();
    }
    bool operator()()
    {
        // A missing file reports size 0, which differs from the initial -1, so the first poll
        // always restarts the timer.
        const qint64 size = QFileInfo(m_path).size();
        if (size != m_size) {
            m_size = size;
            m_since.restart();
        }
        // The condition holds once the size has stayed the same across polls for 400 ms.
        return m_since.elapsed() >= kStill.count();
    }

private:
    static constexpr std::chrono::milliseconds kStill {400};
    QString m_path;
    qint64 m_size = -1;
    QElapsedTimer m_since;
};

QTreeView *showList(Client &client, const QString &caption)
{
    // Reopens the download center on each call and clicks the list's caption in the left tree,
    // then returns the view that shows that list.
    client.openPage(u8("下载中心"));
    auto *navigation = client.find<QTreeView>("tlDownLeft");
    click(navigation, rowShowing(navigation, caption));
    return shownTaskList(client, caption);
}

} // namespace

class Downloading : public Journey {
protected:
    double progressOf(QTreeView *downloading, const LargePaper &paper)
    {
        const QModelIndex row = rowShowing(downloading, paper.name, 1);
        // Gives -1 while the row is absent, so comparisons such as "> paused" stay false until the
        // row shows again.
        return row.isValid() ? percent(shownText(downloading, row, u8("进度"))) : -1;
    }

    // A task of the paper is still under way or paused, or finished and left behind.
    bool stillRunning(const Client &client, const LargePaper &paper)
    {
        for (const auto &task : client.downloadTasks().downloading()) {
            // Failed tasks are not counted, so a failed duplicate left in the list does not keep
            // the wait from ending.
            if (task->name() == paper.name && task->status() != downloads::TaskStatus::Failed)
                return true;
        }
        return false;
    }

    QString savedPath(const LargePaper &paper) const { return appFile("doc/" + paper.fullName); }

    // Whenever a file lies under the save name it is the whole document: each new file that
    // appears there is read whole.
    bool savedFileIsWholeOrAbsent(const LargePaper &paper)
    {
        const QFileInfo saved(savedPath(paper));
        if (!saved.exists())
            return true;
        const QString seen =
            QString::number(saved.lastModified().toMSecsSinceEpoch()) + "/" + QString::number(saved.size());
        if (seen == m_lastChecked)
            return true;
        m_lastChecked = seen;
        // Any version that differs from the served bytes makes this false, and the caller keeps
        // that result through alwaysWhole.
        return files::readFile(savedPath(paper)) == paper.bytes;
    }

    QString m_lastChecked;
};

TEST_F(Downloading, PauseResumeRestartAndContinueToTheDownloadedList)
{
    const LargePaper paper = largestPaper();
    auto site = std::make_unique<DemoSite>(kSlowRateKb);
    auto client = startClient();
    ASSERT_NO_FATAL_FAILURE(queueFromCatalog(*client, paper.name));

    QTreeView *downloading = showList(*client, u8("正在下载"));
    // Waits for more than 1 percent, so the pause below hits a download that is really under way.
    ASSERT_TRUE(WaitUntil([&] { return progressOf(downloading, paper) > 1; }, kDownloadWait)) << "progress grows";
    keepPicture(&client->window(), "downloads");

    ASSERT_NO_FATAL_FAILURE(doubleClick(downloading, rowShowing(downloading, paper.name, 1)));
    const auto task = taskOf(*client, paper);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return task->status() == downloads::TaskStatus::Paused; }))
        << "a double click pauses the task";
    const QModelIndex pausedRow = rowShowing(downloading, paper.name, 1);
    EXPECT_TRUE(downloading->model()->index(pausedRow.row(), 0).data(core::GridModel::IconBytesRole).toByteArray()
        == QByteArray::fromStdString(downloads::iconCell(treelist::ListIcon::Paused)))
        << "the row shows the paused icon";
    // A Paused status alone does not show that bytes stopped arriving, so the test waits for the
    // partial file to stop growing before reading the paused progress.
    ASSERT_TRUE(WaitUntil(HoldsStill(savedPath(paper) + ".part"))) << "the partial file stops growing";
    const double paused = progressOf(downloading, paper);
    ASSERT_NO_FATAL_FAILURE(doubleClick(downloading, rowShowing(downloading, paper.name, 1)));
    EXPECT_TRUE(WaitUntil([&] { return task->status() == downloads::TaskStatus::Downloading; }));
    // Progress above the paused value shows that bytes arrive again, not just that the status
    // changed.
    EXPECT_TRUE(WaitUntil([&] { return progressOf(downloading, paper) > paused; })) << "a second one resumes it";

    ASSERT_NO_FATAL_FAILURE(client->exitThroughMenu());
    // After a normal exit the data lies only in the ".part" file; the save name appears only once
    // the download completes.
    ASSERT_TRUE(QFile::exists(savedPath(paper) + ".part")) << "the partial file stays for later";
    EXPECT_FALSE(QFile::exists(savedPath(paper)));

    client = startClient();
    downloading = showList(*client, u8("正在下载"));
    const QModelIndex row = rowShowing(downloading, paper.name, 1);
    ASSERT_TRUE(row.isValid()) << "the task is listed after the restart";
    // After the restart the task stays listed but does not run until it is started from the row's
    // menu.
    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(downloading, row, u8("开始下载")));

    const QString documentPath = "/doc/" + paper.fullName;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto requests = site->requests();
            return std::any_of(requests.begin(), requests.end(), [&](const LoggedRequest &request) {
                // A Range header starting with "bytes=" other than "bytes=0-" shows that the
                // client continued from the partial file instead of starting over.
                return request.path == documentPath.toStdString() && request.range.starts_with("bytes=")
                    && request.range != "bytes=0-";
            });
        },
        kDownloadWait))
        << "the task continues with a range request";
    // The presence receiver must get a Downloaded datagram whose name, converted from GBK, is the
    // document's full name.
    const auto downloaded = awaitDatagram(presence::DatagramType::Downloaded, kDownloadWait);
    ASSERT_TRUE(downloaded) << "the statistics server hears of the download";
    EXPECT_EQ(gbk::toQString(downloaded->name), paper.fullName);

    QTreeView *downed = showList(*client, u8("已下载"));
    EXPECT_TRUE(WaitUntil([&] { return rowShowing(downed, paper.name, 1).isValid(); }))
        << "the task moves to the downloaded list";
    EXPECT_TRUE(client->downloadTasks().IsDowned(paper.name)) << "the task itself is among the downloaded ones";
    // Comparing every byte shows that the parts fetched before and after the restart join with no
    // gap or overlap.
    EXPECT_TRUE(files::readFile(savedPath(paper)) == paper.bytes) << "the document is the served file, byte for byte";
    EXPECT_FALSE(QFile::exists(savedPath(paper) + ".part"));
}

TEST_F(Downloading, QueuedTwiceOrStartedWhileRunningNeverDamagesTheDocument)
{
    const LargePaper paper = largestPaper();
    DemoSite site(kSlowRateKb * 4);
    auto client = startClient();
    ASSERT_NO_FATAL_FAILURE(queueFromCatalog(*client, paper.name));
    // The second queue happens only after the first task has written bytes, so the two tasks
    // really overlap.
    ASSERT_TRUE(WaitUntil([&] {
        const auto task = taskOf(*client, paper);
        return task && task->bytesDone() > 0;
    })) << "the first task is under way";
    ASSERT_NO_FATAL_FAILURE(queueFromCatalog(*client, paper.name));

    QTreeView *downloading = showList(*client, u8("正在下载"));
    bool alwaysWhole = true;
    ASSERT_TRUE(WaitUntil([&] {
        // Once any poll sees a damaged file under the save name, alwaysWhole stays false, even if
        // a later poll sees the whole file.
        alwaysWhole = alwaysWhole && savedFileIsWholeOrAbsent(paper);
        return progressOf(downloading, paper) > 5;
    }));
    // Starting the task from its row menu while it already runs is the second case this test
    // covers.
    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(downloading, rowShowing(downloading, paper.name, 1), u8("开始下载")));

    QTreeView *downed = showList(*client, u8("已下载"));
    downloading = showList(*client, u8("正在下载"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            alwaysWhole = alwaysWhole && savedFileIsWholeOrAbsent(paper);
            // The wait ends only when the paper is listed as downloaded and the downloading list
            // holds no task of it that has not failed.
            return rowShowing(downed, paper.name, 1).isValid() && !stillRunning(*client, paper);
        },
        kDownloadWait))
        << "the document reaches the downloaded list and no row keeps running";
    EXPECT_TRUE(alwaysWhole) << "a file under the save name was cut or had a gap";
    EXPECT_TRUE(files::readFile(savedPath(paper)) == paper.bytes);
    // Together with the row check below, this rules out a duplicate task left failed because the
    // other task wrote the document.
    for (const auto &task : client->downloadTasks().downloading()) {
        EXPECT_FALSE(task->name() == paper.name && task->status() == downloads::TaskStatus::Failed)
            << "no task of the paper failed while its document arrived";
    }
    for (int row = 0; row < shownRows(downloading); ++row) {
        const QModelIndex index = downloading->model()->index(row, 1);
        EXPECT_FALSE(
            index.data().toString() == paper.name && shownText(downloading, index, u8("进度")) == u8("下载失败"))
            << "no row of the paper is left failed while its document arrived";
    }
    keepPicture(&client->window(), "downloads-twice");
}

// The client the crash journey kills: it queues the paper the parent names and runs until killed.
TEST(DownloadingChild, DISABLED_QueuesAPaperAndRunsUntilKilled)
{
    // The child reads its application folder and paper from the environment the crash test sets.
    // Started any other way, it fails at once.
    const QString app = qEnvironmentVariable("PEMRA_JOURNEY_APP");
    ASSERT_FALSE(app.isEmpty()) << "started by KilledMidwayTheTaskIsStillListedAndContinues";
    PresenceReceiver presence;
    Client client(app, presence.port());
    ASSERT_NO_FATAL_FAILURE(queueFromCatalog(client, qEnvironmentVariable("PEMRA_JOURNEY_PAPER")));
    // The condition never holds, so the child keeps downloading until the parent kills it or the
    // wait runs out.
    WaitUntil([] { return false; }, kDownloadWait);
}

TEST_F(Downloading, KilledMidwayTheTaskIsStillListedAndContinues)
{
    const LargePaper paper = largestPaper();
    DemoSite site(kSlowRateKb);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PEMRA_JOURNEY_APP", appDir());
    environment.insert("PEMRA_JOURNEY_PAPER", paper.name);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this same test binary again with only the disabled child test selected.
    child.start(QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=DownloadingChild.DISABLED_QueuesAPaperAndRunsUntilKilled"});
    // 4 << 20 is 4 MiB, so the kill comes only after a real part of the document has arrived.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(savedPath(paper) + ".part").size() > (4 << 20); }, kDownloadWait))
        << "the child client downloads";
    // The downloading list is written within a second of a change; the crash comes once it holds the task.
    ASSERT_TRUE(WaitUntil([&] {
        return files::readFile(appFile("data/downloadingList.dat")).value_or("").find(gbk::fromQString(paper.fullName))
            != std::string::npos;
    })) << "the downloading list file holds the task";
    // kill ends the child without a normal exit, so only what the child had already written to
    // disk is left.
    child.kill();
    child.waitForFinished();

    auto client = startClient();
    QTreeView *downloading = showList(*client, u8("正在下载"));
    const QModelIndex row = rowShowing(downloading, paper.name, 1);
    ASSERT_TRUE(row.isValid()) << "the task survived the crash";
    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(downloading, row, u8("开始下载")));
    QTreeView *downed = showList(*client, u8("已下载"));
    EXPECT_TRUE(WaitUntil([&] { return rowShowing(downed, paper.name, 1).isValid(); }, kDownloadWait));
    EXPECT_TRUE(client->downloadTasks().IsDowned(paper.name));
    EXPECT_TRUE(files::readFile(savedPath(paper)) == paper.bytes);
}

TEST_F(Downloading, APaperTheSiteLacksSaysSoReadably)
{
    const LargePaper paper = largestPaper();
    QTemporaryDir folder;
    // The site is served from a root under the temporary folder, and the test removes a document
    // there.
    const QString root = DemoSite::variant(folder);
    DemoSite site(root, 0);
    auto client = startClient();
    client->search(paper.name);
    auto *papers = client->find<QTreeView>("tlShiTiInfo");
    ASSERT_TRUE(WaitUntil([&] { return rowShowing(papers, paper.name, 1).isValid(); }));
    // The document is removed after the search listed the paper, so the client still offers it and
    // meets the missing file only when downloading.
    QFile::remove(root + "/doc/" + paper.fullName); // the site loses the document meanwhile
    ASSERT_NO_FATAL_FAILURE(clickCell(papers, rowShowing(papers, paper.name, 1), u8("下载")));

    QTreeView *downloading = showList(*client, u8("正在下载"));
    EXPECT_TRUE(WaitUntil([&] {
        const QModelIndex row = rowShowing(downloading, paper.name, 1);
        return row.isValid() && shownText(downloading, row, u8("进度")) == u8("下载失败");
    })) << "the row says the download failed, in readable Chinese";
    const auto task = taskOf(*client, paper);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->status(), downloads::TaskStatus::Failed);
    EXPECT_FALSE(toolTip(downloading, rowShowing(downloading, paper.name, 1), u8("进度")).isEmpty())
        << "and its tooltip says why";
    keepPicture(&client->window(), "download-failed");
}

// "全部选中" then "下载选中" on a category's papers: each ticked paper is queued in turn while the
// window keeps running.
TEST_F(Downloading, TickedPapersAreQueuedOneAfterAnother)
{
    DemoSite site;
    auto client = startClient();
    auto *tree = client->find<QTreeView>("tlShiTiClass");
    auto *papers = client->find<QTreeView>("tlShiTiInfo");
    ASSERT_TRUE(WaitUntil([&] { return rowShowing(tree, u8("语文(3)")).isValid(); }));
    const QModelIndex chinese = rowShowing(tree, u8("语文(3)"));
    tree->expand(chinese);
    const QModelIndex leaf = tree->model()->index(0, 0, chinese);
    // papersCounted reads the count the leaf shows. More than one paper is needed for queuing one
    // after another to be tested at all.
    ASSERT_TRUE(WaitUntil([&] { return papersCounted(leaf) > 1; })) << "the category shows its papers' count";
    const int ticked = papersCounted(leaf);
    ASSERT_NO_FATAL_FAILURE(doubleClick(tree, leaf));
    // The newest papers are listed until the category's come: a person ticks what the category lists.
    ASSERT_TRUE(WaitUntil([&] { return shownRows(papers) == ticked; }));
    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(papers, papers->model()->index(0, 1), u8("全部选中")));
    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(papers, papers->model()->index(0, 1), u8("下载选中")));
    QTreeView *all = showList(*client, u8("全部任务"));
    // Every ticked paper must be listed as a task within a minute, while the window keeps running.
    EXPECT_TRUE(WaitUntil([&] { return shownRows(all) == ticked; }, 60000ms))
        << ticked << " papers ticked, " << shownRows(all) << " tasks listed";
}
