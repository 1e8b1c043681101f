// The stored index: ranking on a small fixed set, changes of single sources, and files that
// are damaged, foreign or of another version.
#include "client/core/search/paperdatabase.h"
#include "client/core/search/tokenizer.h"
#include "client/core/sql/sqlite.h"
#include "common/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

using namespace search;

namespace {

// One day in milliseconds; source times in these tests are counted in milliseconds since the
// epoch.
constexpr std::int64_t Day = 24 * 3600 * 1000;
// A fixed start in milliseconds, so every ordering by time below is the same on each run whatever
// the clock says.
constexpr std::int64_t Start = std::int64_t(1700000000) * 1000;

// Every source gets the size 1000 and the given kind and time; the two trailing fields stay empty.
Source source(const char *path, Kind kind, std::int64_t modified)
{
    return {QString::fromUtf8(path), kind, 1000, modified, {}, {}};
}

// A paper with one body text and no pages; results for it report page 0.
PaperText document(const char *name, const char *path, const char *text)
{
    return {QString::fromUtf8(name), QString::fromUtf8(path), {}, text, {}};
}

// A paper with one string per page and no body; pages are numbered from 1 in results, so the third
// string is page 3.
PaperText movie(const char *name, const char *path, std::vector<std::string> pages)
{
    return {QString::fromUtf8(name), QString::fromUtf8(path), {}, {}, std::move(pages)};
}

// Each result as a line: name, kind, page, marked snippet.
std::vector<std::string> lines(PaperDatabase &db, const char *words, std::size_t limit = 0)
{
    // Limit 0 returns every result, as the first test compares it with the full expected list.
    std::vector<std::string> shown;
    for (const SearchResult &result : db.search(QString::fromUtf8(words), limit)) {
        // The snippet is taken again from the stored text with the same words, and marked puts
        // brackets round each hit, so a line shows exactly which characters matched.
        shown.push_back((result.name + ' ' + kindName(result.kind) + ' ' + QString::number(result.page) + ' '
            + db.snippet(result, QString::fromUtf8(words)).marked(u"[", u"]"))
                            .toStdString());
    }
    return shown;
}

// Each test gets its own temporary folder, so the index file starts absent.
class Index : public testing::Test {
protected:
    // Writers and readers in one test open this same path and see each other's committed rows.
    QString file() const { return m_dir.filePath("paperindex.db"); }

    // A title hit, an equal tie broken by time, a movie with hits on two pages, and a catalog
    // title cached in two list files.
    void fillFixedSet(PaperDatabase &db)
    {
        // All puts go into one transaction; a reader sees nothing of them before commit.
        db.begin();
        // The word is only in the title; the body holds none of it, yet this oldest paper still
        // ranks above every body hit.
        db.put(source("/p/a.doc", Kind::Document, Start), {document("电磁感应专题", "/p/a.doc", "本卷无关内容")}, true);
        // Page 2 holds the word three times, once after a line break, and page 3 holds it once;
        // each page becomes a result of its own.
        db.put(source("/p/m.swf", Kind::Reading, Start + 2 * Day),
            {movie("物理", "/p/m.swf", {"第一页", "电磁感应 电磁感应\n电磁感应", "又见电磁感应"})}, true);
        // Three hits like page 2 of the movie, but a day older, so the tie puts the movie page
        // first.
        db.put(source("/p/b.doc", Kind::Document, Start + Day),
            {document("练习", "/p/b.doc", "电磁感应，电磁感应，电磁感应。")}, true);
        // One hit and the newest of the bodies, so it comes before the movie's page 3, which is a
        // day older.
        db.put(source("/p/c.doc", Kind::MyPaper, Start + 3 * Day), {document("综合", "/p/c.doc", "电磁感应")}, true);
        // One title put under two catalog sources of the same time; the expected list holds it
        // once.
        const PaperText title {QString::fromUtf8("电磁感应真题"), "01_01_000_000_000_5_x.doc", "01_", {}, {}};
        db.put(source("/list/01_.dat", Kind::Catalog, Start + 4 * Day), {title}, true);
        db.put(source("/data/newweb.dat", Kind::Catalog, Start + 4 * Day), {title}, true);
        db.commit();
    }

    QTemporaryDir m_dir;
};

// Traced: the catalog title (Start+4d) precedes a.doc's title (Start); then three hits at Start+2d
// (movie page 2) before three at Start+1d (b.doc); then one hit at Start+3d (c.doc) before one at
// Start+2d (movie page 3).
TEST_F(Index, RanksTitleHitsThenMoreHitsThenNewer)
{
    PaperDatabase db(file(), PaperDatabase::Role::Writer);
    fillFixedSet(db);
    const std::vector<std::string> expected = {
        "电磁感应真题 catalog 0 [电磁感应]真题",
        "电磁感应专题 document 0 [电磁感应]专题",
        "物理 reading 2 [电磁感应] [电磁感应] [电磁感应]",
        "练习 document 0 [电磁感应]，[电磁感应]，[电磁感应]。",
        "综合 mypapers 0 [电磁感应]",
        "物理 reading 3 又见[电磁感应]",
    };
    EXPECT_EQ(lines(db, "电磁感应"), expected);
    // A limit of 3 gives exactly the first three of the full ranking.
    EXPECT_EQ(lines(db, "电磁感应", 3), std::vector<std::string>(expected.begin(), expected.begin() + 3));

    // A reader opened while the writer is still open sees its committed rows.
    PaperDatabase reader(file(), PaperDatabase::Role::Reader);
    const std::vector<SearchResult> movieHits = reader.search(QString::fromUtf8("又见"), 0);
    ASSERT_EQ(movieHits.size(), 1u);
    EXPECT_EQ(movieHits[0].path, "/p/m.swf");
    // textHits counts occurrences in the page text: 又见 stands once on page 3.
    EXPECT_EQ(movieHits[0].textHits, 1);
    // A query of punctuation alone has no words and finds nothing instead of everything.
    EXPECT_TRUE(reader.search(QString::fromUtf8("，。"), 0).empty());
}

// Texts of a few characters and a Latin word drawn at random hold each query from none to a dozen
// times, with many ties; words are as long as counted pieces of runs and longer: the results
// asked for are the first of what ranking every text would give.
TEST_F(Index, TheFirstResultsAreTheFirstOfAllResultsRanked)
{
    // 电 is listed three times so long runs of it are likely; "ab，" brings a Latin word directly
    // followed by punctuation.
    const std::vector<std::string> characters = {"电", "电", "电", "磁", "感", "应", "ab，"};
    struct Page {
        QString path;
        int page;
        std::string text;
        int newness; // file time, then the order files were put
    };
    std::vector<Page> pages;
    // A fixed seed gives the same 1500 page texts (150 files of 10 pages) on each run.
    std::mt19937 random(11);
    PaperDatabase db(file(), PaperDatabase::Role::Writer);
    db.begin();
    for (int file = 0; file < 150; ++file) {
        const std::string path = "/p/" + std::to_string(file) + ".swf";
        // Files share seven days; among files of one day the later put is newer: file 8 (newness
        // 1008) ranks before file 1 (1001).
        const int day = file % 7;
        std::vector<std::string> texts;
        for (int page = 1; page <= 10; ++page) {
            std::string text;
            // Lengths run from 0 to 79 characters, so some pages are empty and can never be a
            // result.
            for (int length = int(random() % 80); length > 0; --length)
                text += characters[random() % characters.size()];
            texts.push_back(text);
            pages.push_back({QString::fromStdString(path), page, text, day * 1000 + file});
        }
        db.put(source(path.c_str(), Kind::Reading, Start + day * Day), {movie("卷", path.c_str(), texts)}, true);
    }
    db.commit();

    // The search restarts one byte after each match, so overlapping matches count: "电电电" holds
    // "电电" twice.
    const auto occurrences = [](const std::string &text, const std::string &word) {
        int count = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++count;
        return count;
    };
    for (const char *words : {"电", "磁感", "电磁感", "磁感应电", "感感", "电电电电电电", "电电电电电电电",
             "电电磁电电电电电", "ab", "电 ab", "应ab", "电 应感", "电 磁", "ab 电电"}) {
        struct Expected {
            int hits, newness, page;
            QString path;
        };
        std::vector<Expected> all;
        for (const Page &page : pages) {
            int hits = 0;
            bool every = true;
            // Words are split on single spaces; a page qualifies only if each word occurs, and its
            // hits are the sum over all words.
            for (const QString &word : QString::fromUtf8(words).split(' ')) {
                const int count = occurrences(page.text, word.toStdString());
                every = every && count > 0;
                hits += count;
            }
            if (every)
                all.push_back({std::min(hits, MaxCount), page.newness, page.page, page.path});
        }
        // More hits first, then the greater newness, then the lower page: two pages of one file
        // with equal hits come page 2 before page 5.
        std::sort(all.begin(), all.end(), [](const Expected &a, const Expected &b) {
            return std::tie(b.hits, b.newness, a.page) < std::tie(a.hits, a.newness, b.page);
        });
        // More than three results, so the limits of 1 and 3 really cut the list.
        ASSERT_GT(all.size(), 3u) << words;
        for (size_t limit : {size_t(1), size_t(3), size_t(10), size_t(200), size_t(0)}) {
            std::vector<std::string> shown, wanted;
            for (const SearchResult &result : db.search(QString::fromUtf8(words), limit))
                shown.push_back(result.path.toStdString() + " page " + std::to_string(result.page) + " hits "
                    + std::to_string(result.textHits));
            // Limit 0 wants the whole ranking; other limits want its first min(limit, size)
            // entries.
            for (size_t k = 0; k < (limit == 0 ? all.size() : std::min(limit, all.size())); ++k)
                wanted.push_back(all[k].path.toStdString() + " page " + std::to_string(all[k].page) + " hits "
                    + std::to_string(all[k].hits));
            EXPECT_EQ(shown, wanted) << words << ", limit " << limit;
        }
    }
}

// All four sources share the time Start, so only their put order separates them.
TEST_F(Index, SourcesOfOneSecondWithMoreRowsThanItHasRoomForAreAllFound)
{
    const auto titles = [](const char *word, int count) {
        std::vector<PaperText> papers;
        for (int k = 0; k < count; ++k)
            papers.push_back({QString::fromUtf8(word) + QString::number(k), "p" + QString::number(k), {}, {}, {}});
        return papers;
    };
    PaperDatabase db(file(), PaperDatabase::Role::Writer);
    db.begin();
    db.put(source("/list/a.dat", Kind::Catalog, Start), titles("物理", 5000), true);
    db.put(source("/p/a.doc", Kind::Document, Start), {document("练习", "/p/a.doc", "物理 化学")}, true);
    db.put(source("/list/b.dat", Kind::Catalog, Start), titles("化学", 5000), true);
    db.put(source("/p/b.doc", Kind::Document, Start), {document("综合", "/p/b.doc", "化学")}, true);
    db.commit();
    // 物理 stands in the 5000 titles of a.dat and in a.doc's body: 5001 results.
    EXPECT_EQ(db.search(QString::fromUtf8("物理"), 0).size(), 5001u);
    // 化学 stands in the 5000 titles of b.dat and in both documents' bodies: 5002 results.
    EXPECT_EQ(db.search(QString::fromUtf8("化学"), 0).size(), 5002u);
}

TEST_F(Index, OptimizingGivesTheFreedPagesBack)
{
    std::string text;
    // About three thousand numbered questions make one large text, so replacing it frees many
    // pages.
    for (int k = 0; k < 3000; ++k)
        text += "第" + std::to_string(k) + "题 电磁感应现象的说法 ";
    {
        PaperDatabase db(file(), PaperDatabase::Role::Writer);
        // Each round puts the same twenty paths again with a later time, replacing the rows of the
        // round before.
        for (int round = 0; round < 3; ++round) {
            db.begin();
            for (int k = 0; k < 20; ++k) {
                const std::string path = "/p/" + std::to_string(k) + ".doc";
                db.put(source(path.c_str(), Kind::Document, Start + round * Day),
                    {document("练习", path.c_str(), text.c_str())}, true);
            }
            db.commit();
        }
        // The writer closes at the end of this block, before the file is checked through a
        // separate connection.
        db.optimize();
    }
    sql::Connection check(file(), false);
    // More than 100 pages shows the texts are still in the file, so an empty free list is not just
    // an empty file.
    EXPECT_GT(check.scalar("PRAGMA page_count"), 100);
    EXPECT_EQ(check.scalar("PRAGMA freelist_count"), 0);
}

TEST_F(Index, ASourceIsReplacedRemovedAndItsPagesUpdatedAlone)
{
    PaperDatabase db(file(), PaperDatabase::Role::Writer);
    fillFixedSet(db);
    db.begin();
    // b.doc is replaced by a newer time and a new text; its old words must leave the index.
    db.put(source("/p/b.doc", Kind::Document, Start + 5 * Day), {document("练习", "/p/b.doc", "光合作用")}, true);
    db.remove("/p/c.doc");
    // Of the same second as c.doc: its rows take the numbers c.doc's had.
    db.put(source("/p/d.doc", Kind::Document, Start + 3 * Day), {document("生物", "/p/d.doc", "叶绿体")}, true);
    // putPage returns true only when the page's stored text changed.
    EXPECT_TRUE(db.putPage("/p/m.swf", 1, "第一页 光合作用"));
    EXPECT_FALSE(db.putPage("/p/m.swf", 1, "第一页 光合作用")) << "the same text again changes nothing";
    // The movie has three pages, so page 9 is not there and nothing is written.
    EXPECT_FALSE(db.putPage("/p/m.swf", 9, "no such page"));
    db.markComplete("/p/m.swf");
    db.commit();

    // Both hold 光合作用 once; b.doc now has Start+5d against the movie's Start+2d, so it comes first.
    EXPECT_EQ(lines(db, "光合作用"),
        (std::vector<std::string> {"练习 document 0 [光合作用]", "物理 reading 1 第一页 [光合作用]"}));
    // Four remain: the catalog title, a.doc's title and the movie's pages 2 and 3; single
    // characters and two separate words find the same four.
    for (const char *words : {"电磁感应", "感", "感 应"})
        EXPECT_EQ(db.search(QString::fromUtf8(words), 0).size(), 4u) << words << ": b.doc and c.doc no longer hold it";
    EXPECT_EQ(lines(db, "绿"), (std::vector<std::string> {"生物 document 0 叶[绿]体"}));
    // The rewritten page keeps 第一页, and no other page holds it.
    EXPECT_TRUE(db.search(QString::fromUtf8("第一页"), 0).size() == 1);
    const std::map<QString, StoredSource> sources = db.sources();
    // Six sources: a.doc, b.doc, d.doc, the movie and both catalog lists; c.doc is gone.
    EXPECT_EQ(sources.size(), 6u);
    EXPECT_EQ(sources.at("/p/b.doc").modified, Start + 5 * Day);
    EXPECT_FALSE(sources.count("/p/c.doc"));
}

TEST_F(Index, DamagedForeignOrOtherVersionFilesAreRebuiltAndNothingElseIsTouched)
{
    // A file beside the index in the same folder, which a rebuild must leave byte for byte.
    const QString neighbour = m_dir.filePath("MyShitiList.dat");
    files::writeFileAtomically(neighbour, "01,a,1KB,/p/a.doc,1,01_a.doc,\r\n");
    // Each round first builds and optimizes a whole index, then damages it in one of five ways.
    const auto damage = [&](const char *how) {
        {
            PaperDatabase db(file(), PaperDatabase::Role::Writer);
            fillFixedSet(db);
            db.optimize();
        }
        if (std::string(how) == "garbage") {
            // The whole file becomes one repeated byte with no database header.
            files::writeFileAtomically(file(), std::string(50000, '\x5A'));
        } else if (std::string(how) == "truncated") {
            QFile cut(file());
            ASSERT_TRUE(cut.resize(cut.size() / 2));
        } else if (std::string(how) == "scribbled") {
            QFile scribble(file());
            ASSERT_TRUE(scribble.open(QIODevice::ReadWrite));
            // From offset 4096 on, sixteen bytes are overwritten at each multiple of 4096; the
            // first 4096 bytes stay intact.
            for (qint64 at = 4096; at < scribble.size(); at += 4096) {
                scribble.seek(at);
                scribble.write(QByteArray(16, '\x01'));
            }
        } else if (std::string(how) == "foreign") {
            // A valid SQLite file holding only an unrelated table.
            QFile::remove(file());
            sql::Connection other(file(), true);
            other.exec("CREATE TABLE notes(text); INSERT INTO notes VALUES('kept?')");
        } else if (std::string(how) == "other version") {
            sql::Connection same(file(), true);
            // The index itself stays whole; only its user_version is changed.
            same.exec("PRAGMA user_version = 99");
        }
    };
    for (const char *how : {"garbage", "truncated", "scribbled", "foreign", "other version"}) {
        damage(how);
        PaperDatabase db(file(), PaperDatabase::Role::Writer);
        // Each damaged file is reported rebuilt, and the new index starts with no sources and
        // finds nothing.
        EXPECT_TRUE(db.rebuilt()) << how;
        EXPECT_TRUE(db.sources().empty()) << how;
        EXPECT_TRUE(db.search(QString::fromUtf8("电磁感应"), 0).empty()) << how;
        fillFixedSet(db);
        // Six results, the same count as in the ranking test.
        EXPECT_EQ(db.search(QString::fromUtf8("电磁感应"), 0).size(), 6u) << how << ": the new index works";
        EXPECT_EQ(files::readFile(neighbour), "01,a,1KB,/p/a.doc,1,01_a.doc,\r\n") << how;
    }
    // After the loop the file holds the last round's rebuilt and refilled index; opening it again
    // is no rebuild.
    PaperDatabase whole(file(), PaperDatabase::Role::Writer);
    EXPECT_FALSE(whole.rebuilt());
    EXPECT_EQ(whole.sources().size(), 6u);
}

// The file is whole, but a stored text no longer inflates: reading it, for a snippet or to take
// its words out of the index, reports the index damaged, so that its owner rebuilds it.
TEST_F(Index, AStoredTextThatNoLongerInflatesIsDamage)
{
    PaperDatabase db(file(), PaperDatabase::Role::Writer);
    fillFixedSet(db);
    // The result is taken before the damage, so a snippet for it must read its stored text.
    const std::vector<SearchResult> results = db.search(QString::fromUtf8("又见"), 0);
    ASSERT_EQ(results.size(), 1u);
    {
        sql::Connection scribbler(file(), true);
        // A second connection overwrites the body of every row in texts while the writer stays
        // open.
        scribbler.exec("UPDATE texts SET body = x'0500000001020304FF'");
    }
    EXPECT_THROW(db.snippet(results.front(), QString::fromUtf8("又见")), sql::DatabaseDamaged);
    // Changing page 3 needs its old stored text, so this read throws as well.
    EXPECT_THROW(db.putPage("/p/m.swf", 3, "又见"), sql::DatabaseDamaged);
}

} // namespace
