// Notebook files of other versions, on real SQLite files in a temporary folder: the version-1
// fixture (written by the code of that version) opens with every item, its reviews and its movies
// and is upgraded after a copy is kept; a file of a later version is refused and left as it was,
// down to its write-ahead log; ids are never reused and every change moves an item's revision.
#include "client/core/notebook/notebook.h"
#include "client/core/notebook/notebookstate.h"
#include "client/core/sql/sqlite.h"
#include "common/jobs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using notebook::Notebook;
using notebook::Rating;

// A fixed time to open notebooks at, so due dates and daily copies don't depend on the clock. It
// is 1740992400 seconds since the epoch, which is item 1's added time in the fixture.
const QDateTime Monday(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC);

// Both paths lie under data/, where copyFolder puts the fixture, so data/notebook.db is the
// fixture's own notebook.db.
notebook::Places placesIn(const QTemporaryDir &dir)
{
    return {dir.filePath("data/notebook.db"), dir.filePath("data/notebook/")};
}

// Copies every file under from into to, keeping its relative path. An ASSERT here ends only this
// helper, not the calling test.
void copyFolder(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // The part after from keeps its leading slash: ".../notebook-v1/notebook.db" becomes to +
        // "/notebook.db".
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
        // Each copy is made owner-writable, whatever the source's permissions, so the notebook can
        // upgrade it in place.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Every file under a folder with its bytes, but SQLite's shared-memory index, which a reader of a
// file in use updates.
std::map<QString, QByteArray> filesUnder(const QString &folder)
{
    std::map<QString, QByteArray> files;
    // Hidden files count too. Each key is the path below folder with a leading slash, such as
    // "/notebook.db", which the tests look up.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith("-shm"))
            continue;
        QFile f(file);
        // EXPECT rather than ASSERT: an unreadable file is reported, and it still enters the map
        // with no bytes.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        files[file.mid(folder.size())] = f.readAll();
    }
    return files;
}

// One expected question or answer piece: the movie frame, its box and its UTF-8 text.
struct ExpectedPiece {
    int frame;
    QRect box;
    const char *text;
};

// Times are seconds since the epoch. The log is the expected reviews, oldest first.
struct ExpectedItem {
    std::int64_t id;
    const char *category, *note;
    std::int64_t added, due;
    int reviews, lapses;
    double stability, difficulty;
    QStringList tags;
    std::vector<ExpectedPiece> question, answer;
    std::vector<notebook::ReviewEntry> log;
};

// The names the fixture's two movies are stored under, as Piece::movie holds them. The paper has
// two frames and the answer sheet has one.
const char *const PaperHash = "70249e79a842c24d7d7996bca7ceef1573461141c3f34a953409b0c05699ddb6";
const char *const AnswersHash = "2ed14a0e6cdcf0c8fa5492212ba4e5fc1807cc37f2c4a6ff490798e15445b336";

// The fixture as the version-1 code wrote it: item 3 was removed, the others reviewed.
const std::vector<ExpectedItem> FixtureItems {
    {1, "中考/数学/北京", "负数比较", 1740992400, 1741510800, 3, 1, 1.72524031, 8.25557787,
        {QStringLiteral("计算失误"), QStringLiteral("期末")},
        {{0, QRect(400, 1200, 9000, 1600), "1．下列各数中最小的是"},
            {0, QRect(400, 2800, 9000, 800), "A．0  B．1  C．−1  D．−3"}},
        {{0, QRect(400, 1200, 4000, 600), "1．D"}},
        {{1740996000, Rating::Good, 3}, {1741251600, Rating::Again, 1}, {1741338000, Rating::Hard, 2}}},
    {2, "中考/数学/北京", "", 1740992460, 1748163600, 2, 0, 63.44573842, 1.0, {QStringLiteral("粗心")},
        {{0, QRect(400, 3800, 9000, 800), "2．计算 3 + 4 × 2"}}, {{0, QRect(400, 1800, 4000, 600), "2．11"}},
        {{1740999600, Rating::Easy, 8}, {1742720400, Rating::Good, 63}}},
    {4, "", "", 1740992580, 1741338000, 1, 0, 2.3065, 2.11810397, {},
        {{1, QRect(400, 2000, 9000, 800), "4．化简分数 6/8"}}, {}, {{1741078800, Rating::Good, 3}}},
};

void expectPieces(
    const std::vector<notebook::Piece> &pieces, const std::vector<ExpectedPiece> &expected, const char *hash)
{
    // The count is asserted first so that the loop below never indexes past either vector.
    ASSERT_EQ(pieces.size(), expected.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].movie, hash);
        EXPECT_EQ(pieces[i].frame, expected[i].frame);
        EXPECT_EQ(pieces[i].box, expected[i].box);
        EXPECT_EQ(pieces[i].text, QString::fromUtf8(expected[i].text));
    }
}

void expectFixtureItems(Notebook &book)
{
    const std::vector<notebook::Item> items = book.items();
    // Items are compared by position, so items() must give ids 1, 2 and 4 in that order, with the
    // removed item 3 absent.
    ASSERT_EQ(items.size(), FixtureItems.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const notebook::Item &item = items[i];
        const ExpectedItem &expected = FixtureItems[i];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(item.id, expected.id);
        EXPECT_EQ(item.paper, QStringLiteral("2024年中考数学"));
        EXPECT_EQ(item.category, QString::fromUtf8(expected.category));
        EXPECT_EQ(item.note, QString::fromUtf8(expected.note));
        EXPECT_EQ(item.added, expected.added);
        EXPECT_EQ(item.due, expected.due);
        EXPECT_EQ(item.reviews, expected.reviews);
        EXPECT_EQ(item.lapses, expected.lapses);
        // The stability is optional and must be present before it is dereferenced.
        ASSERT_TRUE(item.memory.stability);
        EXPECT_NEAR(*item.memory.stability, expected.stability, 1e-8);
        EXPECT_NEAR(item.memory.difficulty, expected.difficulty, 1e-8);
        EXPECT_EQ(item.tags, expected.tags);
        expectPieces(item.question, expected.question, PaperHash);
        expectPieces(item.answer, expected.answer, AnswersHash);
        // The three logs hold 3, 2 and 1 entries, the 6 reviews that the kept copy must also
        // count.
        const std::vector<notebook::ReviewEntry> log = book.reviewLog(item.id);
        ASSERT_EQ(log.size(), expected.log.size());
        for (std::size_t r = 0; r < log.size(); ++r) {
            EXPECT_EQ(log[r].at, expected.log[r].at);
            EXPECT_EQ(log[r].rating, expected.log[r].rating);
            EXPECT_EQ(log[r].intervalDays, expected.log[r].intervalDays);
        }
    }
    // The movies are kept whole and are movies: the paper's two pages, the answer sheet's one.
    EXPECT_EQ(book.check(), QStringList());
    EXPECT_EQ(notebook::readMovie(book.places(), PaperHash).frameCount(), 2);
    EXPECT_EQ(notebook::readMovie(book.places(), AnswersHash).frameCount(), 1);
}

TEST(NotebookVersions, TheVersionOneNotebookOpensWithEverythingAfterACopyIsKept)
{
    QTemporaryDir dir;
    const notebook::Places places = placesIn(dir);
    copyFolder(PEMRA_NOTEBOOK_FIXTURES "/notebook-v1", dir.filePath("data"));
    // The bytes before any opening, so the test can later show that the upgrade changed the file.
    const QByteArray asWritten = filesUnder(dir.filePath("data")).at("/notebook.db");
    QString copy;
    {
        Notebook book(places, Monday.addDays(30));
        const notebook::OpenReport &report = book.openReport();
        EXPECT_EQ(report.outcome, notebook::OpenReport::Outcome::Opened);
        EXPECT_FALSE(report.worthTelling());
        EXPECT_EQ(report.upgradedFrom, 1);
        EXPECT_EQ(report.itemsKept, 3);
        // The copy is made only while opening; it is taken from the report now and inspected once
        // the notebook is closed.
        copy = report.upgradeCopy;
        expectFixtureItems(book);
    }
    // The copy is the file as it was, apart from the daily copies, where no pruning takes it.
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir(dir.filePath("data/notebook/backups")).absolutePath());
    EXPECT_FALSE(QFileInfo(copy).fileName().startsWith("notebook-"));
    {
        // Opened read-only so that the inspection cannot change the copy it checks.
        sql::Connection kept(copy, sql::OpenMode::ReadOnly);
        // user_version 1 shows the copy still has the old schema; 3 items and 6 reviews match the
        // fixture.
        EXPECT_EQ(kept.scalar("PRAGMA user_version"), 1);
        EXPECT_EQ(kept.scalar("SELECT count(*) FROM items"), 3);
        EXPECT_EQ(kept.scalar("SELECT count(*) FROM reviews"), 6);
    }
    EXPECT_NE(filesUnder(dir.filePath("data")).at("/notebook.db"), asWritten);

    // Opened again, it is of this version and upgraded no more; the ids go on past the highest.
    Notebook book(places, Monday.addDays(31));
    EXPECT_EQ(book.openReport().upgradedFrom, 0);
    expectFixtureItems(book);
    notebook::NewItem item;
    // movieFile gives the file of a movie the notebook already holds, here frame 1 of the paper.
    item.question.push_back({book.movieFile(PaperHash), 1, QRect(400, 3000, 9000, 800), QStringLiteral("5．新题")});
    const std::int64_t added = book.add(item).id;
    // The highest id in the fixture is 4, so the first new item gets 5.
    EXPECT_EQ(added, 5);
    book.remove(added);
    item.question.front().box.moveTop(4000);
    EXPECT_EQ(book.add(item).id, 6) << "the id of the newest item, removed, is not given again";
}

// The movie is just a few bytes; these adds need only a file to name.
TEST(NotebookVersions, IdsAreNeverReusedAndEveryChangeMovesTheRevision)
{
    QTemporaryDir dir;
    QFile paper(dir.filePath("paper.swf"));
    ASSERT_TRUE(paper.open(QIODevice::WriteOnly));
    paper.write("a paper");
    paper.close();
    Notebook book(placesIn(dir), Monday);
    // Each y gives its own box and its own text, such as "题0" or "题100".
    auto question = [&](int y) {
        notebook::NewItem item;
        item.question.push_back({paper.fileName(), 0, QRect(0, y, 100, 100), QStringLiteral("题%1").arg(y)});
        return item;
    };
    const std::int64_t first = book.add(question(0)).id;
    const std::int64_t newest = book.add(question(100)).id;
    book.remove(newest);
    const std::int64_t next = book.add(question(200)).id;
    EXPECT_GT(next, newest) << "a card picture kept under the removed item's id would show it";
    EXPECT_GT(newest, first);

    // An item starts at revision 1. Each change to it adds 1, and the other items keep theirs.
    EXPECT_EQ(book.item(first)->revision, 1);
    book.setTagsAndNote(first, {QStringLiteral("粗心")}, QStringLiteral("再看一遍"));
    EXPECT_EQ(book.item(first)->revision, 2);
    book.review(first, Rating::Good, Monday.toSecsSinceEpoch());
    EXPECT_EQ(book.item(first)->revision, 3);
    EXPECT_EQ(book.item(next)->revision, 1);
}

// Runs the event loop until done() or five seconds have passed.
template <typename Done> bool waitFor(Done done)
{
    // Events are processed in 20 ms slices so that signals from worker threads are delivered on
    // this thread. done() is asked once more at the end, so a result arriving right at the
    // deadline still counts.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Every file under a folder with its bytes.
std::map<QString, QByteArray> everyFileUnder(const QString &folder)
{
    // Shared-memory index files are added with empty bytes, so the comparison sees whether they
    // exist but not what they hold.
    std::map<QString, QByteArray> files = filesUnder(folder);
    QDirIterator shared(folder, {"*-shm"}, QDir::Files, QDirIterator::Subdirectories);
    while (shared.hasNext())
        files[shared.next().mid(folder.size())];
    return files;
}

TEST(NotebookVersions, ANewerNotebookIsRefusedAndLeftAsItWas)
{
    // A later client changed the schema: it closed the file, or still holds it with the change in
    // its log.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by the later client" : "closed");
        QTemporaryDir dir;
        const notebook::Places places = placesIn(dir);
        {
            Notebook book(places, Monday);
            notebook::NewItem item;
            item.question.push_back({book.places().databaseFile, 0, QRect(0, 0, 10, 10), QStringLiteral("1．题")});
            book.add(item);
        }
        // Held in an optional so it can be closed for one case and kept open during the refusal
        // for the other.
        std::optional<sql::Connection> later;
        later.emplace(places.databaseFile, sql::OpenMode::Existing);
        // WAL mode with no automatic checkpoint keeps the later schema change in the -wal file
        // while this connection stays open.
        later->exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
        // A user_version above this code's own is what makes the file "newer" to the notebook.
        later->exec("CREATE TABLE later_things(x); PRAGMA user_version = 3");
        if (held)
            ASSERT_GT(QFileInfo(places.databaseFile + "-wal").size(), 0);
        else
            later.reset();
        // While the file is held, -shm files are left out because their content moves. Once
        // closed, any -shm file that appears counts as a change.
        const std::map<QString, QByteArray> before = held ? filesUnder(dir.path()) : everyFileUnder(dir.path());
        auto unchanged = [&] { return (held ? filesUnder(dir.path()) : everyFileUnder(dir.path())) == before; };

        try {
            Notebook book(places, Monday.addDays(1)); // a day whose copy is not made yet
            ADD_FAILURE() << "opened";
        } catch (const notebook::NotebookError &refused) {
            EXPECT_EQ(refused.kind(), failure::Kind::NewerVersion) << refused.what();
            EXPECT_EQ(refused.file(), places.databaseFile);
        }
        EXPECT_TRUE(unchanged()) << "no copy, no set-aside file, no checkpoint, nothing made beside it";

        // The client, opening it in the background, goes on without the notebook.
        jobs::Runner runner(1);
        // OpenLater keeps the state closed until openInBackground is called.
        notebook::NotebookState state(places, notebook::NotebookState::OpenLater {});
        bool opened = false;
        QObject::connect(&state, &notebook::NotebookState::opened, [&] { opened = true; });
        state.openInBackground(runner);
        EXPECT_TRUE(state.isOpening());
        // opened is emitted even though the opening failed; the failure is then kept in
        // openFailure().
        ASSERT_TRUE(waitFor([&] { return opened; }));
        EXPECT_FALSE(state.isOpening());
        EXPECT_FALSE(state.isOpen());
        EXPECT_EQ(state.count(), 0);
        try {
            std::rethrow_exception(state.openFailure());
        } catch (const failure::Error &failure) {
            EXPECT_EQ(failure.kind(), failure::Kind::NewerVersion);
        }
        // With no notebook open, a change throws instead of acting.
        EXPECT_THROW(state.remove(1), failure::Error);
        EXPECT_TRUE(unchanged());
    }
}

TEST(NotebookVersions, OpenedInTheBackgroundTheNotebookIsTakenOverByThisThread)
{
    QTemporaryDir dir;
    const notebook::Places places = placesIn(dir);
    copyFolder(PEMRA_NOTEBOOK_FIXTURES "/notebook-v1", dir.filePath("data"));
    jobs::Runner runner(1);
    // The clock is fixed at Monday, given as seconds since the epoch.
    notebook::NotebookState state(
        places, notebook::NotebookState::OpenLater {}, [] { return Monday.toSecsSinceEpoch(); });
    int changes = 0;
    QObject::connect(&state, &notebook::NotebookState::itemsChanged, [&] { ++changes; });
    state.openInBackground(runner);
    EXPECT_TRUE(state.isOpening());
    EXPECT_TRUE(state.listed().empty());
    ASSERT_TRUE(waitFor([&] { return state.isOpen(); }));
    // Exactly one itemsChanged, emitted when the items of the notebook opened on the worker are
    // taken over.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state.openReport().upgradedFrom, 1);
    EXPECT_EQ(state.listed(), (std::vector<std::int64_t> {1, 2, 4}));

    // Adding: the movies on a worker, the item here.
    notebook::NewItem item;
    // The answer sheet's movie is already held, so storing it copies nothing.
    item.question.push_back({state.movieFile(AnswersHash), 0, QRect(400, 2400, 4000, 600), QStringLiteral("3．x = 3")});
    std::optional<notebook::PreparedItem> prepared;
    // The movies are stored on the worker, given places and a copy of the item. The result comes
    // back to this thread, where add takes the id after the fixture's highest, 4.
    runner.run(
        &state, [places, item](jobs::Control &) { return Notebook::storeMovies(places, item); },
        [&](jobs::Result<notebook::PreparedItem> result) { prepared = result.value(); });
    ASSERT_TRUE(waitFor([&] { return prepared.has_value(); }));
    EXPECT_EQ(prepared->moviesCopied, 0) << "the notebook holds that movie already";
    EXPECT_EQ(state.add(*prepared).id, 5);
    EXPECT_EQ(state.count(), 4);
}

} // namespace
