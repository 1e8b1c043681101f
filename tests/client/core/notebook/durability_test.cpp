// A process killed with SIGKILL while it adds items leaves a notebook that passes its check and
// holds every item it had committed. The child is this test program again, running the child
// test with the notebook's folder in its environment; it prints each item's id once added.
#include "client/core/notebook/notebook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>

namespace {

// Set only in the child's environment; its presence is how ChildAddsItems knows it runs as the
// child.
const char *const ChildFolder = "PEMRA_NOTEBOOK_CHILD_FOLDER";
// The parent kills the child once a third of these adds are reported, so the child must still be
// adding at that point.
constexpr int Adds = 1000;

// Both processes must derive the same database file and item folder from the shared folder.
notebook::Places placesIn(const QString &folder)
{
    return {folder + "/notebook.db", folder + "/notebook/"};
}

TEST(NotebookDurability, ChildAddsItems)
{
    const QString folder = qEnvironmentVariable(ChildFolder);
    // In an ordinary test run the variable is unset, so the test skips.
    if (folder.isEmpty())
        GTEST_SKIP() << "run by KillingTheAdderLosesNothingCommitted";
    notebook::Notebook book(placesIn(folder));
    for (int i = 0; i < Adds; ++i) {
        notebook::NewItem item;
        // Each item refers to paper.swf, which the parent writes before starting the child; a
        // value from 0 to 3 and a rectangle vary with i.
        item.question.push_back(
            {folder + "/paper.swf", i % 4, QRect(0, i * 10, 9000, 400), QStringLiteral("第%1题").arg(i)});
        item.tags << QStringLiteral("粗心");
        item.added = 1700000000 + i;
        const std::int64_t id = book.add(item).id;
        // Printed only after add returns, so each printed id is one the notebook has committed;
        // the flush hands it to the parent at once.
        std::printf("%lld\n", static_cast<long long>(id));
        std::fflush(stdout);
    }
}

TEST(NotebookDurability, KillingTheAdderLosesNothingCommitted)
{
    QTemporaryDir folder;
    {
        QFile paper(folder.filePath("paper.swf"));
        ASSERT_TRUE(paper.open(QIODevice::WriteOnly));
        paper.write(QByteArray(100000, 'p'));
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildFolder, folder.path());
    child.setProcessEnvironment(environment);
    // Reruns this same test binary with a filter, so only ChildAddsItems runs in the child.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NotebookDurability.ChildAddsItems"});
    ASSERT_TRUE(child.waitForStarted());

    // Kill it a third of the way in, while it is adding.
    std::set<std::int64_t> committed;
    QByteArray pending;
    // Stops reading once a third of the adds are reported or once the child is no longer running,
    // whichever comes first.
    while (committed.size() < Adds / 3 && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        pending += child.readAllStandardOutput();
        qsizetype end;
        // Output can arrive split in the middle of a line; only complete lines are parsed, and any
        // tail stays in pending for the next read.
        while ((end = pending.indexOf('\n')) >= 0) {
            bool number = false;
            const std::int64_t id = pending.left(end).trimmed().toLongLong(&number);
            // Lines that are not numbers, such as the test framework's own output, are skipped.
            if (number)
                committed.insert(id);
            pending.remove(0, end + 1);
        }
    }
    ASSERT_EQ(child.state(), QProcess::Running) << "the child ended before it was killed";
    ::kill(pid_t(child.processId()), SIGKILL);
    // Waits without limit for the kill to take effect, then drains output written before it, which
    // may hold ids not yet read.
    child.waitForFinished(-1);
    pending += child.readAllStandardOutput();
    for (const QByteArray &line : pending.split('\n')) {
        bool number = false;
        const std::int64_t id = line.trimmed().toLongLong(&number);
        if (number)
            committed.insert(id);
    }
    ASSERT_GE(committed.size(), std::size_t(Adds / 3));
    // If every add had finished, no add would have been in flight at the kill and the test would
    // show nothing.
    ASSERT_LT(committed.size(), std::size_t(Adds)) << "killed in the middle";

    // Reopens the notebook in this process after the killed child left it.
    notebook::Notebook book(placesIn(folder.path()));
    EXPECT_EQ(book.openReport().outcome, notebook::OpenReport::Outcome::Opened)
        << book.openReport().problemDetail.toStdString();
    EXPECT_EQ(book.check(), QStringList());
    std::set<std::int64_t> kept;
    for (const notebook::Item &item : book.items()) {
        kept.insert(item.id);
        EXPECT_EQ(item.tags, QStringList {QStringLiteral("粗心")}) << "an item is kept whole or not at all";
        EXPECT_EQ(item.question.size(), 1u);
    }
    for (const std::int64_t id : committed)
        EXPECT_TRUE(kept.count(id)) << "committed item " << id << " lost";
    // Only the one add running at the kill may have committed without printing its id.
    EXPECT_LE(kept.size(), committed.size() + 1) << "at most the item in flight beyond those reported";
}

} // namespace
