// The notebook's store on real SQLite files in a temporary folder: items and their movies, filters,
// reviews, daily copies, recovery from a damaged or foreign file, export and import.
#include "client/core/notebook/notebook.h"

#include "client/core/sql/sqlite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using notebook::NewItem;
using notebook::NewPiece;
using notebook::Notebook;

// Built without a time spec, so it is local time, and the backup names below take its local date;
// 2025-03-03 is a Monday. Every test passes this time, or a day after it, to Notebook as the
// current time.
const QDateTime Monday(QDate(2025, 3, 3), QTime(9, 0));

// Each test gets its own QTemporaryDir, which is removed with the fixture, so no files carry over
// between tests.
class NotebookTest : public ::testing::Test {
protected:
    // The folder keeps its trailing slash because callers append file names to it directly, as the
    // none.db check does. Kept movies go in its movies folder and daily copies in backups.
    notebook::Places places() const { return {dir.filePath("data/notebook.db"), dir.filePath("data/notebook/")}; }

    // A file standing in for a paper's movie: the store keeps its bytes, whatever they are.
    QString movie(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath("papers/" + name);
        // QFile does not create missing folders, so papers is made first.
        QDir().mkpath(dir.filePath("papers"));
        QFile file(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
        // return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Every item gets the same paper name and category. The filter test relies on this: searching
    // for part of the paper's name finds every item.
    static NewItem question(const QString &movieFile, int frame, QRect box, const QString &text)
    {
        NewItem item;
        item.question.push_back({movieFile, frame, box, text});
        item.paper = QStringLiteral("2024年中考数学");
        item.category = QStringLiteral("01_011_");
        item.added = Monday.toSecsSinceEpoch();
        return item;
    }

    // File names only. There is one entry per movie kept, however many items use it.
    QStringList keptMovies() const { return QDir(dir.filePath("data/notebook/movies")).entryList(QDir::Files); }

    QTemporaryDir dir;
};

TEST_F(NotebookTest, KeepsItemsWithTheirPiecesAndSharesTheirMovies)
{
    // Sizes of 4000 and 3000 make the copied byte count 7000 only when both movies are copied
    // whole.
    const QString paper = movie("a.swf", QByteArray(4000, 'a'));
    const QString answers = movie("a-answers.swf", QByteArray(3000, 'b'));
    std::int64_t first = 0;
    {
        // The first open of an absent file reports Created. Once the scope closes this book, the
        // reopening below reports Opened.
        Notebook book(places(), Monday);
        EXPECT_EQ(book.openReport().outcome, notebook::OpenReport::Outcome::Created);
        NewItem item = question(paper, 2, QRect(400, 1200, 9000, 3000), QStringLiteral("1．下列各数中最小的是"));
        item.question.push_back({paper, 3, QRect(400, 400, 9000, 800), QStringLiteral("D．−3")});
        item.answer.push_back({answers, 0, QRect(0, 0, 2000, 400), QStringLiteral("1．D")});
        item.tags = QStringList {QStringLiteral("计算失误"), QStringLiteral("期末")};
        item.note = QStringLiteral("负数比较");
        const notebook::AddOutcome added = book.add(item);
        EXPECT_EQ(added.moviesCopied, 2);
        EXPECT_EQ(added.bytesCopied, 7000);
        first = added.id;

        // Frame 4 is a new place, so this is not a duplicate, and the paper's movie is not copied
        // a second time.
        const notebook::AddOutcome second =
            book.add(question(paper, 4, QRect(400, 5000, 9000, 2000), QStringLiteral("2．计算")));
        EXPECT_FALSE(second.duplicate);
        EXPECT_EQ(second.moviesCopied, 0) << "the movie is kept already";
        EXPECT_EQ(second.bytesCopied, 0);

        // Same movie, frame and box as the first item's first piece: add stores nothing and
        // returns the existing id, so the count stays 2.
        const notebook::AddOutcome again =
            book.add(question(paper, 2, QRect(400, 1200, 9000, 3000), QStringLiteral("1．下列各数中最小的是")));
        EXPECT_TRUE(again.duplicate) << "same movie, frame and box";
        EXPECT_EQ(again.id, first);
        EXPECT_EQ(book.count(), 2);
    }
    // Removing the source file shows that the item reads only its kept copy.
    QFile::remove(paper); // the item outlives its paper
    Notebook book(places(), Monday);
    EXPECT_EQ(book.openReport().outcome, notebook::OpenReport::Outcome::Opened);
    const std::optional<notebook::Item> item = book.item(first);
    ASSERT_TRUE(item);
    ASSERT_EQ(item->question.size(), 2u);
    EXPECT_EQ(item->question[1].frame, 3);
    EXPECT_EQ(item->question[0].box, QRect(400, 1200, 9000, 3000));
    // text() joins the question pieces' texts with a newline, in piece order.
    EXPECT_EQ(item->text(), QStringLiteral("1．下列各数中最小的是\nD．−3"));
    ASSERT_EQ(item->answer.size(), 1u);
    EXPECT_EQ(item->answer[0].text, QStringLiteral("1．D"));
    EXPECT_EQ(item->tags, (QStringList {QStringLiteral("计算失误"), QStringLiteral("期末")}));
    EXPECT_EQ(item->note, QStringLiteral("负数比较"));
    EXPECT_EQ(item->paper, QStringLiteral("2024年中考数学"));
    // movieFile turns a piece's movie key into the path of its kept copy.
    QFile kept(book.movieFile(item->question[0].movie));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4000, 'a'));
    EXPECT_EQ(keptMovies().size(), 2);

    // setTags replaces the whole list, so the two earlier tags are gone.
    book.setTags(first, {QStringLiteral("审题不清")});
    book.setNote(first, QStringLiteral("看清单位"));
    EXPECT_EQ(book.item(first)->tags, QStringList {QStringLiteral("审题不清")});
    EXPECT_EQ(book.item(first)->note, QStringLiteral("看清单位"));

    // The answers' movie goes with its only item; the paper's stays for the other.
    book.remove(first);
    EXPECT_EQ(keptMovies(), QStringList {QFileInfo(kept).fileName()});
    // After the first removal only one item is left, so items() with no filter returns it.
    book.remove(book.items().front().id);
    EXPECT_TRUE(keptMovies().isEmpty());
    // An empty check means no kept movie is missing or altered, as the last test shows.
    EXPECT_TRUE(book.check().isEmpty());
}

TEST_F(NotebookTest, FiltersByTextTagCategoryAndDueTime)
{
    Notebook book(places(), Monday);
    // All three items share this movie. They differ by frame or box, so none is a duplicate.
    const QString paper = movie("a.swf", "movie");
    NewItem fraction = question(paper, 0, QRect(0, 0, 100, 100), QStringLiteral("分数的加法 50%_off"));
    fraction.tags = QStringList {QStringLiteral("粗心")};
    const std::int64_t a = book.add(fraction).id;
    NewItem physics = question(paper, 0, QRect(0, 200, 100, 100), QStringLiteral("电路图"));
    physics.category = QStringLiteral("02_021_");
    physics.note = QStringLiteral("串联与并联");
    const std::int64_t b = book.add(physics).id;
    const std::int64_t c = book.add(question(paper, 1, QRect(0, 0, 100, 100), QStringLiteral("分数的减法"))).id;
    // A Good on a new item gives three days, so c falls due at now + 3 * 86400. a and b have never
    // been reviewed, so they count as due now.
    book.review(c, notebook::Rating::Good, Monday.toSecsSinceEpoch());

    // Filters set field by field: an aggregate left partly unset draws the compiler's warning.
    auto filter = [](QString text, QString tag, QString category, std::optional<std::int64_t> dueAt) {
        notebook::Filter f;
        f.text = std::move(text);
        f.tag = std::move(tag);
        f.category = std::move(category);
        f.dueAt = dueAt;
        return f;
    };
    // Lists ids in the order items returns them, so each case also checks the default order.
    auto ids = [&](const notebook::Filter &filter) {
        std::vector<std::int64_t> found;
        for (const notebook::Item &item : book.items(filter))
            found.push_back(item.id);
        return found;
    };
    const std::int64_t now = Monday.toSecsSinceEpoch();
    // Conditions combine: text together with category keeps a and c. Text search reaches the
    // question text, the note and the paper name. The last dueAt equals c's due exactly, so an
    // item due at that very time is included.
    const std::vector<std::pair<notebook::Filter, std::vector<std::int64_t>>> cases {
        {filter({}, {}, {}, {}), {a, b, c}},
        {filter(QStringLiteral("分数"), {}, {}, {}), {a, c}},
        {filter(QStringLiteral("并联"), {}, {}, {}), {b}}, // the note
        {filter(QStringLiteral("中考"), {}, {}, {}), {a, b, c}}, // the paper's name
        {filter(QStringLiteral("50%_"), {}, {}, {}), {a}}, // wildcards are plain characters
        {filter(QStringLiteral("0%x"), {}, {}, {}), {}},
        {filter({}, QStringLiteral("粗心"), {}, {}), {a}},
        {filter({}, {}, QStringLiteral("02_"), {}), {b}},
        {filter(QStringLiteral("分数"), {}, QStringLiteral("01_"), {}), {a, c}},
        {filter({}, {}, {}, now), {a, b}}, // c is due in three days
        {filter({}, {}, {}, now + 3 * 86400), {a, b, c}},
    };
    // limit cuts the list after the first two in the default order.
    notebook::Filter firstTwo = filter({}, {}, {}, {});
    firstTwo.limit = 2;
    EXPECT_EQ(ids(firstTwo), (std::vector<std::int64_t> {a, b}));
    // b has no tags, and a's tag comes with it, so tags are loaded for the items chosen.
    EXPECT_EQ(book.items(firstTwo).at(1).tags, QStringList()) << "pieces and tags of the items chosen";
    EXPECT_EQ(book.items(firstTwo).at(0).tags, QStringList {QStringLiteral("粗心")});
    for (const auto &[given, expected] : cases)
        EXPECT_EQ(ids(given), expected) << given.text.toStdString() << " / " << given.category.toStdString();
    // dueCount agrees with the dueAt filter at the same time: a and b.
    EXPECT_EQ(book.dueCount(now), 2);

    // The view lists ids in the order chosen, and offers the categories and tags there are.
    notebook::Filter order = filter({}, {}, {}, {});
    // Neither a nor b has been reviewed yet, so DueFirst puts both before c, which is due in three
    // days.
    const std::vector<std::pair<notebook::Order, std::vector<std::int64_t>>> orders {
        {notebook::Order::Oldest, {a, b, c}}, {notebook::Order::Newest, {c, b, a}},
        {notebook::Order::DueFirst, {a, b, c}}};
    for (const auto &[chosen, expected] : orders) {
        order.order = chosen;
        EXPECT_EQ(book.itemIds(order), expected);
        EXPECT_EQ(ids(order), expected);
    }
    order.order = notebook::Order::Newest;
    order.limit = 1;
    EXPECT_EQ(ids(order), std::vector<std::int64_t> {c});
    EXPECT_EQ(book.items(order).at(0).question.size(), 1u) << "the pieces of the newest, not of the oldest";
    // Each category and tag in use, listed once.
    EXPECT_EQ(book.categories(), (QStringList {QStringLiteral("01_011_"), QStringLiteral("02_021_")}));
    EXPECT_EQ(book.tags(), QStringList {QStringLiteral("粗心")});
    // Easy on a new item gives eight days, as in the EasyAlone fsrs case, which moves a behind c.
    book.review(a, notebook::Rating::Easy, now);
    // A limit of 0 sets no limit: all three ids come back.
    order.limit = 0;
    order.order = notebook::Order::DueFirst;
    EXPECT_EQ(book.itemIds(order), (std::vector<std::int64_t> {b, c, a})) << "due now, in 3 days, in 8 days";

    // What the paper index reads of the file, while the notebook holds it open.
    const std::vector<notebook::IndexedItem> indexed = notebook::indexedItems(places().databaseFile);
    ASSERT_EQ(indexed.size(), 3u);
    EXPECT_EQ(indexed[1].id, b);
    EXPECT_EQ(indexed[1].text, QStringLiteral("电路图\n串联与并联"));
    EXPECT_EQ(indexed[0].text, QStringLiteral("分数的加法 50%_off\n粗心"));
    // A file that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(notebook::indexedItems(places().folder + "none.db").empty());
}

// The rule looks at the first question piece of the items kept only: a place another item's answer
// or later piece lies at is still free for a question of its own, in an add and an import alike.
TEST_F(NotebookTest, OnlyTheFirstQuestionPieceOfAnItemKeptMakesATakenQuestionADuplicate)
{
    const QString paper = movie("a.swf", "paper");
    // Both boxes lie on frame 0 of the same movie as the kept item's first piece, but at other
    // heights.
    const QRect second(0, 5000, 9000, 800), answer(0, 9000, 9000, 800);
    Notebook book(places(), Monday);
    NewItem kept = question(paper, 0, QRect(0, 0, 9000, 3000), QStringLiteral("1．题"));
    kept.question.push_back({paper, 0, second, QStringLiteral("续")});
    kept.answer.push_back({paper, 0, answer, QStringLiteral("答")});
    ASSERT_FALSE(book.add(kept).duplicate);
    for (const QRect &box : {second, answer}) {
        const notebook::AddOutcome added = book.add(question(paper, 0, box, QStringLiteral("2．题")));
        EXPECT_FALSE(added.duplicate) << box.y();
    }
    EXPECT_EQ(book.count(), 3);
    // The notebook is exported and imported into itself. Each item meets its own first piece, so
    // all three count as duplicates.
    const QString exported = dir.filePath("all.pmnx");
    Notebook::exportTo(places(), exported);
    const notebook::ImportOutcome imported = Notebook::importFrom(places(), exported);
    EXPECT_EQ(imported.added, 0);
    EXPECT_EQ(imported.duplicates, 3);
}

TEST_F(NotebookTest, ReviewsAreScheduledAndLogged)
{
    std::int64_t id = 0;
    const std::int64_t at = Monday.toSecsSinceEpoch();
    {
        Notebook book(places(), Monday);
        id = book.add(question(movie("a.swf", "m"), 0, QRect(0, 0, 10, 10), QStringLiteral("题"))).id;
        // Good on a new item gives three days, as in the fsrs test.
        const notebook::Scheduled first = book.review(id, notebook::Rating::Good, at);
        EXPECT_EQ(first.intervalDays, 3);
        // Reviewed at its due time; the next due counts from this review, not from the first one.
        const notebook::Scheduled second = book.review(id, notebook::Rating::Again, first.due);
        EXPECT_EQ(second.due, first.due + 86400 * second.intervalDays);
    }
    Notebook book(places(), Monday);
    const notebook::Item item = *book.item(id);
    // Both reviews are counted, but only the Again on an item reviewed before is a lapse.
    EXPECT_EQ(item.reviews, 2);
    EXPECT_EQ(item.lapses, 1);
    // Oldest first, holding the time and rating of each review.
    const std::vector<notebook::ReviewEntry> log = book.reviewLog(id);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].at, at);
    EXPECT_EQ(log[0].rating, notebook::Rating::Good);
    EXPECT_EQ(log[1].rating, notebook::Rating::Again);
    EXPECT_EQ(item.due, log[1].at + log[1].intervalDays * 86400);
    // Only one item exists, so id + 100 names no item and review throws.
    EXPECT_THROW(book.review(id + 100, notebook::Rating::Good, at), notebook::NotebookError);
}

TEST_F(NotebookTest, KeepsOneCopyADayForTheLastSevenDays)
{
    // Nine days from Monday, each opened twice. The second opening, an hour later and while the
    // first is still open, must not add another copy for that day.
    for (int day = 0; day < 9; ++day) {
        Notebook book(places(), Monday.addDays(day));
        Notebook sameDay(places(), Monday.addDays(day).addSecs(3600));
    }
    QStringList expected;
    // Days 2 to 8, 2025-03-05 to 2025-03-11, so the two oldest copies are dropped. ISO dates in
    // the names put sorting by name in date order, and this list relies on that.
    for (int day = 2; day < 9; ++day)
        expected << QStringLiteral("notebook-%1.db").arg(Monday.addDays(day).date().toString(Qt::ISODate));
    EXPECT_EQ(QDir(dir.filePath("data/notebook/backups")).entryList(QDir::Files), expected);
}

// Ways a notebook file goes wrong; each leaves the file as it was found, aside.
const std::vector<std::pair<const char *, std::function<void(const QString &)>>> Damages {
    {"header overwritten",
        [](const QString &file) {
            // Opened without truncation, so only the first bytes are overwritten and the rest of
            // the file stays.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.write("this is no database");
        }},
    {"cut in half",
        [](const QString &file) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Halving the size drops the later pages, and part of the tables with them.
            ASSERT_TRUE(f.resize(f.size() / 2));
        }},
    {"another program's database",
        [](const QString &file) {
            // The file is replaced by a new SQLite file whose only table is called items.
            QFile::remove(file);
            sql::Connection db(file, true);
            db.exec("CREATE TABLE items(id INTEGER PRIMARY KEY)");
        }},
};

// An unreadable or absent file gives an empty array, so comparing it with real contents fails.
QByteArray contentsOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(NotebookTest, ADamagedOrForeignFileIsSetAsideAndTheNewestCopyRestored)
{
    for (const auto &[name, damage] : Damages) {
        SCOPED_TRACE(name);
        // Each damage starts with no data at all; the papers folder stays.
        QDir(dir.filePath("data")).removeRecursively();
        const QString paper = movie("a.swf", "movie");
        {
            Notebook book(places(), Monday); // Monday's copy, made on opening, is empty
            book.add(question(paper, 0, QRect(0, 0, 10, 10), QStringLiteral("1．保留的题")));
        }
        {
            Notebook book(places(), Monday.addDays(1)); // Tuesday's copy holds the first item
            book.add(question(paper, 1, QRect(0, 0, 10, 10), QStringLiteral("2．星期二加的题")));
        }
        {
            // Many pages, so that cutting the file cuts tables.
            Notebook book(places(), Monday.addDays(1));
            // This is the second opening on Tuesday, so Tuesday's copy, made at the opening above,
            // still holds only the first item. The item added here is in no copy.
            NewItem later = question(paper, 2, QRect(0, 0, 10, 10), QStringLiteral("3．丢失的题"));
            later.note = QString(20000, QChar(u'注'));
            book.add(later);
        }
        // The file is damaged only after every Notebook above has closed it.
        damage(places().databaseFile);
        // Read now, so the set-aside file can be compared byte for byte.
        const QByteArray damaged = contentsOf(places().databaseFile);

        // Opening on Wednesday finds Tuesday's copy the newest.
        Notebook book(places(), Monday.addDays(2));
        const notebook::OpenReport &report = book.openReport();
        EXPECT_EQ(report.outcome, notebook::OpenReport::Outcome::Restored);
        EXPECT_TRUE(report.restoredFrom.endsWith("notebook-2025-03-04.db")) << report.restoredFrom.toStdString();
        EXPECT_EQ(contentsOf(report.setAside), damaged) << "set aside as it was found";
        // Only the first item was in Tuesday's copy; the other two are lost.
        EXPECT_EQ(report.itemsKept, 1);
        EXPECT_EQ(book.count(), 1);
        EXPECT_TRUE(report.worthTelling());
        // The kind reported depends on the damage, so either kind is accepted for all three.
        EXPECT_TRUE(report.problem == failure::Kind::Damaged || report.problem == failure::Kind::NotOurs);
        // Either the lost items are listed, or the report says they are unknown because the
        // damaged file could not be read for them.
        EXPECT_TRUE(report.lostUnknown || !report.lost.empty()) << "the person hears of what was lost";
        EXPECT_TRUE(book.check().isEmpty());
    }
}

TEST_F(NotebookTest, TheReportNamesTheItemsTheSetAsideFileHoldsAndTheCopyLacks)
{
    const QString paper = movie("a.swf", "movie");
    {
        Notebook book(places(), Monday);
        book.add(question(paper, 0, QRect(0, 0, 10, 10), QStringLiteral("1．保留的题")));
    }
    {
        Notebook book(places(), Monday.addDays(1)); // this copy holds the first item
        book.add(question(paper, 1, QRect(0, 0, 10, 10), QStringLiteral("2．后来加的题")));
    }
    {
        // Readable, but a piece names an item that is not there.
        sql::Connection db(places().databaseFile, false);
        db.exec("INSERT INTO pieces SELECT 999, answer, position, movie, frame, x, y, width, height, text FROM pieces "
                "LIMIT 1");
    }
    // The damaged file is still readable, so the report can compare it with Tuesday's copy and
    // name the one item the copy lacks.
    Notebook book(places(), Monday.addDays(2));
    const notebook::OpenReport &report = book.openReport();
    EXPECT_EQ(report.outcome, notebook::OpenReport::Outcome::Restored);
    EXPECT_EQ(report.problem, failure::Kind::Damaged);
    EXPECT_TRUE(report.problemDetail.contains("foreign key")) << report.problemDetail.toStdString();
    EXPECT_FALSE(report.lostUnknown);
    // Each lost item is summed up by its paper name and its question text.
    EXPECT_EQ(report.lost,
        std::vector<notebook::ItemSummary>({{QStringLiteral("2024年中考数学"), QStringLiteral("2．后来加的题")}}));
    EXPECT_EQ(report.itemsKept, 1);
}

TEST_F(NotebookTest, AMissingFileIsRestoredFromItsCopyAndADamagedOneWithoutCopyIsKeptAside)
{
    const QString paper = movie("a.swf", "movie");
    {
        Notebook book(places(), Monday);
        book.add(question(paper, 0, QRect(0, 0, 10, 10), QStringLiteral("1．题")));
    }
    {
        // Opened without changes, which makes Tuesday's copy with the first item in it.
        Notebook book(places(), Monday.addDays(1));
    }
    QFile::remove(places().databaseFile);
    {
        // With the file gone there is nothing to set aside or compare against, so the lost items
        // are unknown.
        Notebook book(places(), Monday.addDays(1));
        const notebook::OpenReport &report = book.openReport();
        EXPECT_EQ(report.outcome, notebook::OpenReport::Outcome::Restored);
        EXPECT_TRUE(report.setAside.isEmpty()) << "nothing to set aside";
        EXPECT_TRUE(report.restoredFrom.endsWith("notebook-2025-03-04.db")) << report.restoredFrom.toStdString();
        EXPECT_EQ(report.itemsKept, 1);
        EXPECT_TRUE(report.lostUnknown);
        EXPECT_EQ(book.count(), 1);
    }

    // With no copies left, a damaged file is still set aside and the notebook starts empty.
    QDir(dir.filePath("data/notebook/backups")).removeRecursively();
    Damages.front().second(places().databaseFile);
    Notebook book(places(), Monday.addDays(2));
    EXPECT_EQ(book.openReport().outcome, notebook::OpenReport::Outcome::StartedEmpty);
    EXPECT_TRUE(QFile::exists(book.openReport().setAside));
    EXPECT_EQ(book.count(), 0);
}

TEST_F(NotebookTest, AnExportMergesIntoAnotherNotebookWithoutDuplicates)
{
    // The out folder is made before exportTo writes into it.
    const QString exportFile = dir.filePath("out/notebook.pmnb");
    QDir().mkpath(dir.filePath("out"));
    {
        Notebook book(places(), Monday);
        NewItem item = question(movie("a.swf", "paper a"), 0, QRect(0, 0, 10, 10), QStringLiteral("1．甲"));
        item.answer.push_back({movie("b.swf", "answers"), 0, QRect(5, 5, 10, 10), QStringLiteral("1．A")});
        item.tags << QStringLiteral("不会做");
        const std::int64_t id = book.add(item).id;
        // A Hard review, so the import can be checked for the review count and log it carries.
        book.review(id, notebook::Rating::Hard, Monday.toSecsSinceEpoch());
        book.add(question(movie("c.swf", "paper c"), 1, QRect(0, 0, 10, 10), QStringLiteral("2．乙")));
        // exportTo and importFrom are static and work on the files at the given Places, here while
        // a Notebook holds them open. book.count sees the result afterwards.
        Notebook::exportTo(places(), exportFile);
    }
    // Kept to check that importing does not change the export file.
    const QByteArray exported = contentsOf(exportFile);

    // A second notebook with its own database and folder.
    const notebook::Places other {dir.filePath("other/notebook.db"), dir.filePath("other/notebook/")};
    Notebook book(other, Monday);
    // Same bytes, frame and box as the exported second item, so the import counts it as a
    // duplicate and adds only the first item.
    book.add(question(movie("c.swf", "paper c"), 1, QRect(0, 0, 10, 10), QStringLiteral("2．乙")));
    const notebook::ImportOutcome first = Notebook::importFrom(other, exportFile);
    EXPECT_EQ(first.added, 1);
    EXPECT_EQ(first.duplicates, 1);
    EXPECT_EQ(book.count(), 2);
    notebook::Filter withText;
    withText.text = QStringLiteral("甲");
    // The imported item keeps its tags, review count and log, and its answer movie is copied with
    // its bytes.
    const notebook::Item imported = book.items(withText).at(0);
    EXPECT_EQ(imported.tags, QStringList {QStringLiteral("不会做")});
    EXPECT_EQ(imported.reviews, 1);
    EXPECT_EQ(book.reviewLog(imported.id).size(), 1u);
    EXPECT_EQ(contentsOf(book.movieFile(imported.answer.at(0).movie)), QByteArray("answers"));
    EXPECT_TRUE(book.check().isEmpty());
    EXPECT_EQ(contentsOf(exportFile), exported) << "importing leaves the file as it was";

    // Importing the same file again finds both items present.
    const notebook::ImportOutcome second = Notebook::importFrom(other, exportFile);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.duplicates, 2);
    EXPECT_EQ(book.count(), 2);
}

TEST_F(NotebookTest, DamagedAndForeignImportFilesAreRefusedAndChangeNothing)
{
    const QString exportFile = dir.filePath("good.pmnb");
    {
        Notebook book(places(), Monday);
        book.add(question(movie("a.swf", "paper a"), 0, QRect(0, 0, 10, 10), QStringLiteral("1．甲")));
        Notebook::exportTo(places(), exportFile);
    }
    // Each variant is a copy of the good export with one change, so each refusal has a single
    // cause.
    auto variant = [&](const QString &name, const std::function<void(const QString &)> &change) {
        const QString file = dir.filePath(name);
        QFile::copy(exportFile, file);
        change(file);
        return file;
    };
    // Each file paired with the kind its refusal must carry. The Damages from the recovery test
    // are reused here on export files.
    const std::vector<std::pair<QString, failure::Kind>> refused {
        {variant("header.pmnb", Damages[0].second), failure::Kind::Damaged},
        {variant("half.pmnb", Damages[1].second), failure::Kind::Damaged},
        {variant("foreign.pmnb", Damages[2].second), failure::Kind::NotOurs},
        {places().databaseFile, failure::Kind::NotOurs}, // a notebook itself is no export
        {variant("tampered.pmnb",
             [](const QString &file) {
                 // Every stored movie's bytes change, while the rest of its record stays.
                 sql::Connection db(file, false);
                 db.exec("UPDATE movie_data SET bytes = X'00'");
             }),
            failure::Kind::Damaged},
        {variant("missing-movie.pmnb",
             [](const QString &file) {
                 sql::Connection db(file, false);
                 db.exec("DELETE FROM movie_data");
             }),
            failure::Kind::Damaged},
        {variant("path.pmnb",
             [](const QString &file) {
                 sql::Connection db(file, false);
                 // Movie names that climb out of the movies folder. The import refuses them, and
                 // no file named escape may appear afterwards.
                 db.exec("UPDATE movie_data SET hash = '../../escape'");
                 db.exec("UPDATE pieces SET movie = '../../escape'");
             }),
            failure::Kind::Damaged},
        {variant("newer.pmnb",
             [](const QString &file) {
                 sql::Connection db(file, false);
                 // A schema version higher than this code reads.
                 db.exec("PRAGMA user_version = 99");
             }),
            failure::Kind::NewerVersion},
        {dir.filePath("no such file.pmnb"), failure::Kind::ReadFailed},
    };
    const notebook::Places other {dir.filePath("other/notebook.db"), dir.filePath("other/notebook/")};
    Notebook book(other, Monday);
    // Every file must throw ImportRefused naming the kind and the file. After each one the other
    // notebook still has no items and no movies.
    for (const auto &[file, kind] : refused) {
        SCOPED_TRACE(file.toStdString());
        try {
            Notebook::importFrom(other, file);
            ADD_FAILURE() << "imported";
        } catch (const notebook::ImportRefused &refusal) {
            EXPECT_EQ(refusal.kind(), kind) << refusal.what();
            EXPECT_EQ(refusal.file(), file);
        }
        EXPECT_EQ(book.count(), 0);
        EXPECT_TRUE(QDir(dir.filePath("other/notebook/movies")).entryList(QDir::Files).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("escape")));
}

TEST_F(NotebookTest, TheCheckNamesAMissingOrAlteredMovie)
{
    Notebook book(places(), Monday);
    const std::int64_t id =
        book.add(question(movie("a.swf", "paper a"), 0, QRect(0, 0, 10, 10), QStringLiteral("x"))).id;
    // The path of the kept copy, which is rewritten below.
    const QString kept = book.movieFile(book.item(id)->question[0].movie);
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("altered");
    }
    // One problem, naming the altered copy's path. After the copy is removed, the single problem
    // starts with missing.
    ASSERT_EQ(book.check().size(), 1);
    EXPECT_TRUE(book.check()[0].contains(kept));
    QFile::remove(kept);
    ASSERT_EQ(book.check().size(), 1);
    EXPECT_TRUE(book.check()[0].startsWith(QStringLiteral("missing")));
}

} // namespace
