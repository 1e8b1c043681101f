// The stored index: ranking on a small fixed set, changes of single sources, and files that
// are damaged, foreign or of another version.
#include "client/core/search/paperdatabase.h"
#include "client/core/search/sqlite.h"
#include "common/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace search;

namespace {

constexpr std::int64_t Day = 24 * 3600 * 1000;
constexpr std::int64_t Start = std::int64_t(1700000000) * 1000;

Source source(const char *path, Kind kind, std::int64_t modified)
{
    return {QString::fromUtf8(path), kind, 1000, modified, {}, {}};
}

PaperText document(const char *name, const char *path, const char *text)
{
    return {QString::fromUtf8(name), QString::fromUtf8(path), {}, text, {}};
}

PaperText movie(const char *name, const char *path, std::vector<std::string> pages)
{
    return {QString::fromUtf8(name), QString::fromUtf8(path), {}, {}, std::move(pages)};
}

// One result as a line: name, kind, page, marked snippet.
std::string line(const SearchResult &result)
{
    return (result.name + ' ' + kindName(result.kind) + ' ' + QString::number(result.page) + ' '
        + result.snippet.marked(u"[", u"]"))
        .toStdString();
}

std::vector<std::string> lines(const std::vector<SearchResult> &results)
{
    std::vector<std::string> shown;
    for (const SearchResult &result : results)
        shown.push_back(line(result));
    return shown;
}

class Index : public testing::Test {
protected:
    QString file() const { return m_dir.filePath("paperindex.db"); }

    // A title hit, an equal tie broken by time, a movie with hits on two pages, and a catalog
    // title cached in two list files.
    void fillFixedSet(PaperDatabase &db)
    {
        db.begin();
        db.put(source("/p/a.doc", Kind::Document, Start), {document("电磁感应专题", "/p/a.doc", "本卷无关内容")}, true);
        db.put(source("/p/m.swf", Kind::Reading, Start + 2 * Day),
            {movie("物理", "/p/m.swf", {"第一页", "电磁感应 电磁感应\n电磁感应", "又见电磁感应"})}, true);
        db.put(source("/p/b.doc", Kind::Document, Start + Day),
            {document("练习", "/p/b.doc", "电磁感应，电磁感应，电磁感应。")}, true);
        db.put(source("/p/c.doc", Kind::MyPaper, Start + 3 * Day), {document("综合", "/p/c.doc", "电磁感应")}, true);
        const PaperText title {QString::fromUtf8("电磁感应真题"), "01_01_000_000_000_5_x.doc", "01_", {}, {}};
        db.put(source("/list/01_.dat", Kind::Catalog, Start + 4 * Day), {title}, true);
        db.put(source("/data/newweb.dat", Kind::Catalog, Start + 4 * Day), {title}, true);
        db.commit();
    }

    QTemporaryDir m_dir;
};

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
    EXPECT_EQ(lines(db.search(QString::fromUtf8("电磁感应"), 0)), expected);
    EXPECT_EQ(lines(db.search(QString::fromUtf8("电磁感应"), 3)),
        std::vector<std::string>(expected.begin(), expected.begin() + 3));

    PaperDatabase reader(file(), PaperDatabase::Role::Reader);
    const std::vector<SearchResult> movieHits = reader.search(QString::fromUtf8("又见"), 0);
    ASSERT_EQ(movieHits.size(), 1u);
    EXPECT_EQ(movieHits[0].path, "/p/m.swf");
    EXPECT_EQ(movieHits[0].textHits, 1);
    EXPECT_TRUE(reader.search(QString::fromUtf8("，。"), 0).empty());
}

TEST_F(Index, ASourceIsReplacedRemovedAndItsPagesUpdatedAlone)
{
    PaperDatabase db(file(), PaperDatabase::Role::Writer);
    fillFixedSet(db);
    db.begin();
    db.put(source("/p/b.doc", Kind::Document, Start + 5 * Day), {document("练习", "/p/b.doc", "光合作用")}, true);
    db.remove("/p/c.doc");
    EXPECT_TRUE(db.putPage("/p/m.swf", 1, "第一页 光合作用"));
    EXPECT_FALSE(db.putPage("/p/m.swf", 1, "第一页 光合作用")) << "the same text again changes nothing";
    EXPECT_FALSE(db.putPage("/p/m.swf", 9, "no such page"));
    db.markComplete("/p/m.swf");
    db.commit();

    EXPECT_EQ(lines(db.search(QString::fromUtf8("光合作用"), 0)),
        (std::vector<std::string> {"练习 document 0 [光合作用]", "物理 reading 1 第一页 [光合作用]"}));
    EXPECT_EQ(db.search(QString::fromUtf8("电磁感应"), 0).size(), 4u) << "b.doc and c.doc no longer hold it";
    EXPECT_TRUE(db.search(QString::fromUtf8("第一页"), 0).size() == 1);
    const std::map<QString, StoredSource> sources = db.sources();
    EXPECT_EQ(sources.size(), 5u);
    EXPECT_EQ(sources.at("/p/b.doc").modified, Start + 5 * Day);
    EXPECT_FALSE(sources.count("/p/c.doc"));
}

TEST_F(Index, DamagedForeignOrOtherVersionFilesAreRebuiltAndNothingElseIsTouched)
{
    const QString neighbour = m_dir.filePath("MyShitiList.dat");
    files::writeFileAtomically(neighbour, "01,a,1KB,/p/a.doc,1,01_a.doc,\r\n");
    const auto damage = [&](const char *how) {
        {
            PaperDatabase db(file(), PaperDatabase::Role::Writer);
            fillFixedSet(db);
            db.optimize();
        }
        if (std::string(how) == "garbage") {
            files::writeFileAtomically(file(), std::string(50000, '\x5A'));
        } else if (std::string(how) == "truncated") {
            QFile cut(file());
            ASSERT_TRUE(cut.resize(cut.size() / 2));
        } else if (std::string(how) == "scribbled") {
            QFile scribble(file());
            ASSERT_TRUE(scribble.open(QIODevice::ReadWrite));
            for (qint64 at = 4096; at < scribble.size(); at += 4096) {
                scribble.seek(at);
                scribble.write(QByteArray(16, '\x01'));
            }
        } else if (std::string(how) == "foreign") {
            QFile::remove(file());
            sql::Connection other(file(), true);
            other.exec("CREATE TABLE notes(text); INSERT INTO notes VALUES('kept?')");
        } else if (std::string(how) == "other version") {
            sql::Connection same(file(), true);
            same.exec("PRAGMA user_version = 99");
        }
    };
    for (const char *how : {"garbage", "truncated", "scribbled", "foreign", "other version"}) {
        damage(how);
        PaperDatabase db(file(), PaperDatabase::Role::Writer);
        EXPECT_TRUE(db.rebuilt()) << how;
        EXPECT_TRUE(db.sources().empty()) << how;
        EXPECT_TRUE(db.search(QString::fromUtf8("电磁感应"), 0).empty()) << how;
        fillFixedSet(db);
        EXPECT_EQ(db.search(QString::fromUtf8("电磁感应"), 0).size(), 6u) << how << ": the new index works";
        EXPECT_EQ(files::readFile(neighbour), "01,a,1KB,/p/a.doc,1,01_a.doc,\r\n") << how;
    }
    PaperDatabase whole(file(), PaperDatabase::Role::Writer);
    EXPECT_FALSE(whole.rebuilt());
    EXPECT_EQ(whole.sources().size(), 6u);
}

} // namespace
