// The notebook shared and streamed, on real files: two processes adding and removing at once keep
// every committed item with its movies; an import cancelled at any point leaves the notebook and
// its folder as they were; an export that does not finish leaves the file it was to replace as it
// was. The second process is this test program again, running the child test with the notebook's
// folder in its environment.
#include "client/core/notebook/notebook.h"
#include "common/jobs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

namespace {

using notebook::Notebook;

// share() runs in this process and, through QProcess, in a second copy of this test binary running
// ChildShares, both against one notebook folder. The child reads that folder from the SharerFolder
// environment variable and writes its kept ids and "missing" reports to stdout, one per line,
// which the parent merges with its own. NotebookStreaming builds a source notebook of four
// large-movie items and exports it in SetUp. Its tests cancel an import or break an export through
// a jobs::Control whose progress callback sets the job's cancelled flag, then compare the notebook
// or file with its state before.
const char *const SharerFolder = "PEMRA_NOTEBOOK_SHARER_FOLDER";
constexpr int Rounds = 300;

notebook::Places placesIn(const QString &folder)
{
    // The database file and the notebook folder. The folder ends in a slash because snapshot()
    // appends "movies" to it.
    return {folder + "/notebook.db", folder + "/notebook/"};
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders such as own/ are created before the file is opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a void function; the path is
    // returned even if the open failed.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray contentsOf(const QString &file)
{
    QFile f(file);
    // An empty array when the file is absent or cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One process's share: items of two shared movies, each removed as soon as it is added, so that
// those movies are released again and again while the other process copies them; every fifth
// item of a movie of its own, kept. Says each kept id, and any item whose movie was gone once
// committed.
std::set<std::int64_t> share(const QString &folder, int who, const std::function<void(const QString &)> &say)
{
    Notebook book(placesIn(folder));
    std::set<std::int64_t> kept;
    for (int i = 0; i < Rounds; ++i) {
        notebook::NewItem item;
        const bool keep = i % 5 == 0;
        // A kept item gets its own file: 20000 bytes of a letter per process, plus the round
        // number, so each file differs. Any other item alternates between shared-0 and shared-1.
        const QString movie = keep ? writeFile(folder + QStringLiteral("/own/%1-%2.swf").arg(who).arg(i),
                                  QByteArray(20000, char('a' + who)) + QByteArray::number(i))
                                   : folder + QStringLiteral("/shared-%1.swf").arg(i % 2);
        // The x offset of who·1000 keeps the two processes' boxes apart.
        item.question.push_back({movie, 0, QRect(who * 1000, i * 10, 100, 10), QStringLiteral("第%1题").arg(i)});
        const notebook::AddOutcome added = book.add(Notebook::storeMovies(book.places(), item));
        const notebook::Item stored = *book.item(added.id);
        // The stored row's movie file is checked after the add returns. If it is absent, the other
        // process's removals of the shared movies took it while the item was being committed.
        if (!QFileInfo::exists(book.movieFile(stored.question.front().movie)))
            say(QStringLiteral("missing %1").arg(added.id));
        if (keep) {
            kept.insert(added.id);
            say(QString::number(added.id));
        } else {
            book.remove(added.id);
        }
    }
    return kept;
}

TEST(NotebookSharing, ChildShares)
{
    // Empty in an ordinary run, so this test skips itself and only does work when the parent
    // starts it.
    const QString folder = qEnvironmentVariable(SharerFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by TwoProcessesAddingAndRemovingKeepEveryCommittedItemAndItsMovies";
    // The child runs as process 1 and prints one line per report, which the parent splits on
    // newlines after the child exits.
    share(folder, 1, [](const QString &line) {
        std::fputs((line + '\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
    });
}

TEST(NotebookSharing, TwoProcessesAddingAndRemovingKeepEveryCommittedItemAndItsMovies)
{
    QTemporaryDir folder;
    for (int i = 0; i < 2; ++i)
        writeFile(folder.filePath(QStringLiteral("shared-%1.swf").arg(i)), QByteArray(200000, char('0' + i)));
    {
        // The notebook is opened once and closed at the end of this block, so its files exist
        // before either process starts sharing.
        Notebook made(placesIn(folder.path()));
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(SharerFolder, folder.path());
    child.setProcessEnvironment(environment);
    // The same executable, filtered to the child test alone.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NotebookSharing.ChildShares"});
    ASSERT_TRUE(child.waitForStarted());
    QStringList mine;
    // Runs while the child runs, so the two processes' adds and removes interleave.
    std::set<std::int64_t> kept = share(folder.path(), 0, [&](const QString &line) { mine << line; });
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    QStringList missing = mine.filter("missing");
    // Lines that are neither a number nor a "missing" report, such as gtest's own output, are
    // ignored.
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        bool number = false;
        const std::int64_t id = line.trimmed().toLongLong(&number);
        if (number)
            kept.insert(id);
        else if (line.startsWith("missing"))
            missing << QString::fromUtf8(line);
    }
    EXPECT_EQ(missing, QStringList()) << "an item was committed while clean-up took its movie";
    ASSERT_EQ(kept.size(), std::size_t(2 * Rounds / 5));

    Notebook book(placesIn(folder.path()));
    EXPECT_EQ(book.openReport().outcome, notebook::OpenReport::Outcome::Opened);
    EXPECT_EQ(book.check(), QStringList()) << "every movie a row names is there, whole";
    std::set<std::int64_t> there;
    for (const notebook::Item &item : book.items()) {
        there.insert(item.id);
        EXPECT_TRUE(QFileInfo::exists(book.movieFile(item.question.front().movie)));
    }
    EXPECT_EQ(there, kept);
}

// A control whose job is cancelled at the first progress report that when() accepts.
jobs::Control cancelling(std::function<bool(const jobs::Progress &)> when)
{
    auto state = std::make_shared<jobs::detail::JobState>();
    return jobs::Control(state, [state, when](jobs::Progress progress) {
        if (when(progress))
            state->cancelled = true;
    });
}

class NotebookStreaming : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four items of movies of several megabytes each: every movie streams in several pieces.
        Notebook book(source);
        for (int i = 0; i < 4; ++i) {
            notebook::NewItem item;
            item.question.push_back({writeFile(dir.filePath(QStringLiteral("papers/%1.swf").arg(i)),
                                         QByteArray(3 << 20, char('a' + i)) + QByteArray::number(i)),
                0, QRect(0, 0, 100, 100), QStringLiteral("第%1题").arg(i)});
            item.tags << QStringLiteral("粗心");
            book.review(book.add(item).id, notebook::Rating::Good, 1740992400);
        }
        // The export is made once here and read by both tests.
        Notebook::exportTo(source, exportFile);
    }

    // What the notebook holds, and its folder of movies.
    struct Snapshot {
        std::vector<std::int64_t> ids;
        QStringList movies;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot(Notebook &book) const
    {
        // Hidden files are listed too, so a leftover temporary file in the movie folder would
        // change the snapshot.
        return {book.itemIds(), QDir(target.folder + "movies").entryList(QDir::Files | QDir::Hidden)};
    }

    QTemporaryDir dir;
    const notebook::Places source {dir.filePath("a/notebook.db"), dir.filePath("a/notebook/")};
    const notebook::Places target {dir.filePath("b/notebook.db"), dir.filePath("b/notebook/")};
    const QString exportFile = dir.filePath("notebook.pmnb");
};

TEST_F(NotebookStreaming, AnImportCancelledAtAnyPointLeavesTheNotebookAsItWas)
{
    // The target holds one item of its own, so a cancelled import must leave a notebook that is
    // not empty.
    Notebook book(target);
    notebook::NewItem own;
    own.question.push_back(
        {writeFile(dir.filePath("own.swf"), "own movie"), 0, QRect(0, 0, 5, 5), QStringLiteral("己")});
    book.add(own);
    const Snapshot before = snapshot(book);

    // The first moment cancels at the first report with any progress, and the second at the report
    // where done reaches total.
    const std::vector<std::pair<const char *, std::function<bool(const jobs::Progress &)>>> moments {
        {"while its movies stream in", [](const jobs::Progress &p) { return p.done > 0; }},
        {"with every movie in, before its items are written",
            [](const jobs::Progress &p) { return p.done >= p.total; }},
    };
    for (const auto &[moment, when] : moments) {
        SCOPED_TRACE(moment);
        jobs::Control control = cancelling(when);
        EXPECT_THROW(Notebook::importFrom(target, exportFile, control), jobs::Cancelled);
        EXPECT_TRUE(snapshot(book) == before) << "no item, no movie, no temporary file left";
        EXPECT_EQ(book.check(), QStringList());
    }

    // Afterwards an import with no control must add all four items and copy their four movies,
    // giving five items with the notebook's own.
    const notebook::ImportOutcome imported = Notebook::importFrom(target, exportFile);
    EXPECT_EQ(imported.added, 4);
    EXPECT_EQ(imported.moviesCopied, 4);
    EXPECT_EQ(book.count(), 5);
    EXPECT_EQ(book.check(), QStringList());
}

TEST_F(NotebookStreaming, AnExportThatDoesNotFinishLeavesTheFileItWasToReplace)
{
    // Earlier contents that every failed export must leave in place.
    writeFile(exportFile, "the export made last week");
    const std::vector<std::pair<const char *, std::function<void()>>> ends {
        {"cancelled",
            [&] {
                jobs::Control control = cancelling([](const jobs::Progress &p) { return p.done > 0; });
                EXPECT_THROW(Notebook::exportTo(source, exportFile, control), jobs::Cancelled);
            }},
        {"a movie gone",
            [&] {
                Notebook book(source);
                // Deleting the last item's movie makes the export fail with ReadFailed partway
                // through.
                QFile::remove(book.movieFile(book.items().back().question.front().movie));
                try {
                    Notebook::exportTo(source, exportFile);
                    ADD_FAILURE() << "exported";
                } catch (const notebook::NotebookError &failure) {
                    EXPECT_EQ(failure.kind(), failure::Kind::ReadFailed);
                }
            }},
    };
    for (const auto &[end, run] : ends) {
        SCOPED_TRACE(end);
        run();
        EXPECT_EQ(contentsOf(exportFile), QByteArray("the export made last week"));
        // Only the original file may match, so no partial or temporary file of the export is left
        // beside it.
        EXPECT_EQ(
            QDir(dir.path()).entryList({"notebook.pmnb*"}, QDir::Files | QDir::Hidden), QStringList {"notebook.pmnb"});
    }
}

} // namespace
