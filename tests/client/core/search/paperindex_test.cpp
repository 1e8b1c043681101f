// The index kept current over a real installation: a scan by size and time, single changes
// while it runs, the my papers list, recognition ending after the first indexing, and a
// damaged database rebuilt from the files.
#include "client/core/notebook/notebook.h"
#include "client/core/search/paperdatabase.h"
#include "client/core/search/paperindex.h"
#include "client/core/search/papersearch.h"
#include "common/files.h"
#include "common/gbk.h"
#include "site/movies.h"
#include "site/pages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace search;
using namespace std::chrono_literals;

namespace {

// A whole index's work on these small files ends well within this, sanitizers included.
constexpr auto Settled = 60s;
// A single change reported by the client; promised within a second, given room on a busy machine.
constexpr auto OneChange = 5s;

// Builds a minimal RTF in codepage 936: each GBK byte of 0x80 or more becomes a hex escape, so one
// two-byte character becomes two escapes; ASCII bytes are written as they are.
std::string rtf(const char *utf8)
{
    std::string out = "{\\rtf1\\ansi\\ansicpg936 ";
    for (unsigned char c : gbk::literal(utf8)) {
        char escaped[5];
        // Five bytes hold the backslash, the quote, two hex digits and the terminating zero.
        std::snprintf(escaped, sizeof escaped, "\\'%02x", c);
        out += c >= 0x80 ? std::string(escaped) : std::string(1, char(c));
    }
    return out + "\\par}";
}

// Each test gets a portable installation in a fresh temporary folder with these five folders made.
class Installation : public testing::Test {
protected:
    Installation()
    {
        for (const char *folder : {"swf", "doc", "data", "list", "elsewhere"})
            QDir(m_dir.path()).mkpath(folder);
    }

    Places places() const { return Places::ofInstallation(core::Installation::portable(m_dir.path())); }

    // Writes a file; age, when given, sets its time that many minutes after a day ago, so
    // that which file is newer never depends on the second the test runs in.
    QString put(const QString &relativePath, const std::string &bytes, int minute = -1) const
    {
        const QString path = m_dir.filePath(relativePath);
        files::writeFileAtomically(path, bytes);
        // Files written without a minute keep the current time, a day newer than any file given a
        // minute.
        if (minute >= 0) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            // Setting the time needs the file open; it is opened for writing.
            EXPECT_TRUE(file.setFileTime(m_dayAgo.addSecs(minute * 60), QFileDevice::FileModificationTime));
        }
        return path;
    }

    QString putMyPaper(const QString &name, const QString &path) const
    {
        // One GBK line naming the paper and its path; writing it replaces the whole list, so each
        // call leaves exactly one paper in it.
        const std::string line = "01," + gbk::fromQString(name) + ",1KB," + gbk::fromPath(path)
            + ",1,01_02_021_000_000_1_" + gbk::fromQString(name) + ".doc,\r\n";
        return put("data/MyShitiList.dat", line);
    }

    // Results as "name kind page", best first.
    std::vector<std::string> found(const char *words) const
    {
        std::vector<std::string> shown;
        // Each call opens a new search on the installation's index and asks for all results.
        for (const SearchResult &result : PaperSearch(places()).find(QString::fromUtf8(words), 0))
            shown.push_back(
                result.name.toStdString() + " " + kindName(result.kind) + " " + std::to_string(result.page));
        return shown;
    }

    QTemporaryDir m_dir;
    // Taken once when the fixture is made, so all minute offsets in a test count from the same
    // instant.
    const QDateTime m_dayAgo = QDateTime::currentDateTime().addDays(-1);
};

const site::MoviePage LatinPage {
    QStringLiteral("Reading glyphs"), {QStringLiteral("The quick brown fox jumps over the lazy dog near the river.")}};
const site::MoviePage ChinesePage {
    QString::fromUtf8("阅读试卷"), {QString::fromUtf8("已知函数的定义域是全体实数，求函数的最小值。")}};

// A two-page movie with the given line on page 2, so hits on it report page 2.
std::string movieOf(const QString &line)
{
    return site::pagesMovie(
        {{QString::fromUtf8("第一页"), {QStringLiteral("cover")}}, {QString::fromUtf8("第二页"), {line}}});
}

TEST_F(Installation, AScanFindsEveryKindOfPaperAndLaterOnlyWhatChanged)
{
    // The expected results show this movie as reading and the next one, with %20 in its name, as
    // answers, both under the same title.
    put("swf/01_01_011_000_000_20_2009年 高考物理 第1套.swf", movieOf(QString::fromUtf8("下列关于电磁感应现象的说法")),
        1);
    put("swf/15_01_011_000_000_2009年%20高考物理%20第1套.swf", movieOf(QString::fromUtf8("答案：电磁感应")), 2);
    put("doc/02_01_011_000_000_3_电磁学模拟.doc", rtf("第1题 电磁感应"), 3);
    // Not counted: six sources are added, the two movies, the doc, the pdf, the notes named by the
    // my papers list and the catalog list.
    put("doc/02_01_011_000_000_3_下载中.doc.part", rtf("电磁感应"), 3);
    // The pdf holds only a header; it is found by the word in its title.
    put("doc/电磁感应图谱.pdf", "%PDF-1.4", 4);
    // The notes lie outside the download folders and are indexed only because the my papers list
    // names them.
    const QString mine = put("elsewhere/notes.txt", "电磁感应 in my own notes", 5);
    putMyPaper(QString::fromUtf8("我的电磁笔记"), mine);
    put("list/01_011_.dat", site::listPage("list", {gbk::literal("01_01_011_000_000_9_电磁感应专项.doc")}), 6);

    {
        // These tests where recognition is not the subject pass {false}; later tests pass the
        // defaults to recognize pages.
        PaperIndex index(places(), {false});
        index.scan();
        ASSERT_TRUE(index.waitUntilComplete(Settled));
        const PaperIndex::Report report = index.report();
        EXPECT_EQ(report.added, 6);
        EXPECT_EQ(report.error, "");
    }
    // Title hits at minutes 6 and 4 come first, then body hits at minutes 5, 3, 2 and 1.
    EXPECT_EQ(found("电磁感应"),
        (std::vector<std::string> {"电磁感应专项 catalog 0", "电磁感应图谱 document 0", "我的电磁笔记 mypapers 0",
            "电磁学模拟 document 0", "2009年 高考物理 第1套 answers 2", "2009年 高考物理 第1套 reading 2"}))
        << "titles first, then newer before older";

    // Against the first scan: one removed (the pdf), one updated (the doc, rewritten now), one
    // added (the chemistry movie), and the other four unchanged.
    QFile::remove(m_dir.filePath("doc/电磁感应图谱.pdf"));
    put("doc/02_01_011_000_000_3_电磁学模拟.doc", rtf("第1题 光合作用"));
    put("swf/01_01_011_000_000_20_2010年 高考化学.swf", movieOf(QString::fromUtf8("氧气的化学方程式")));
    // A new index object on the same installation reads the stored index, so only changes are
    // counted.
    PaperIndex index(places(), {false});
    index.scan();
    ASSERT_TRUE(index.waitUntilComplete(Settled));
    const PaperIndex::Report report = index.report();
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.removed, 1);
    EXPECT_EQ(report.unchanged, 4);
    EXPECT_EQ(found("光合作用"), (std::vector<std::string> {"电磁学模拟 document 0"}));
    EXPECT_EQ(found("氧气"), (std::vector<std::string> {"2010年 高考化学 reading 2"}));
    EXPECT_EQ(found("图谱"), std::vector<std::string> {});
}

TEST_F(Installation, AFileAddedChangedAndRemovedWhileTheIndexRuns)
{
    // An empty installation, so the first scan indexes nothing.
    PaperIndex index(places(), {false});
    index.scan();
    ASSERT_TRUE(index.waitUntilComplete(Settled));
    EXPECT_TRUE(found("光合作用").empty());

    const QString path = put("doc/01_01_011_000_000_3_生物练习.doc", rtf("光合作用需要二氧化碳"));
    // Reports one written file; waiting with the short bound shows it is taken without a scan.
    index.noteFile(path);
    ASSERT_TRUE(index.waitUntilComplete(OneChange));
    EXPECT_EQ(found("光合作用"), (std::vector<std::string> {"生物练习 document 0"}));

    put("doc/01_01_011_000_000_3_生物练习.doc", rtf("细胞有丝分裂"));
    // Same path, new text: the old words leave and the new ones come in.
    index.noteFile(path);
    ASSERT_TRUE(index.waitUntilComplete(OneChange));
    EXPECT_TRUE(found("光合作用").empty());
    EXPECT_EQ(found("有丝分裂"), (std::vector<std::string> {"生物练习 document 0"}));

    const QString reading = put("swf/01_01_011_000_000_20_生物.swf", movieOf(QString::fromUtf8("细胞有丝分裂")));
    index.noteFile(reading);
    // Both changes are queued before a single wait.
    QFile::remove(path);
    index.forgetFile(path);
    ASSERT_TRUE(index.waitUntilComplete(OneChange));
    EXPECT_EQ(found("有丝分裂"), (std::vector<std::string> {"生物 reading 2"}));
    // Counts cover this index's whole run: the doc and the movie were added, the rewrite is not
    // counted as added, and the doc removal counts once.
    EXPECT_EQ(index.report().added, 2);
    EXPECT_EQ(index.report().removed, 1);
}

TEST_F(Installation, TheNotebooksQuestionsAreFoundUnderTheirPapersAndFollowItsChanges)
{
    const QString paper = put("swf/01_01_011_000_000_20_生物.swf", movieOf(QString::fromUtf8("细胞有丝分裂")));
    notebook::Notebook book(notebook::Places::ofInstallation(core::Installation::portable(m_dir.path())));
    // Adds one item whose question marks a region on the given frame of the paper, names the paper
    // and a tag, and returns the item's id.
    auto question = [&](int frame, const char *text) {
        notebook::NewItem item;
        item.question.push_back({paper, frame, QRect(0, 0, 2000, 1000), QString::fromUtf8(text)});
        item.paper = QString::fromUtf8("生物期中卷");
        item.tags = QStringList {QString::fromUtf8("审题不清")};
        return book.add(item).id;
    };
    const std::int64_t first = question(0, "光合作用的产物是什么");

    PaperIndex index(places(), {false});
    index.scan();
    ASSERT_TRUE(index.waitUntilComplete(Settled));
    EXPECT_EQ(found("光合作用"), (std::vector<std::string> {"生物期中卷 notebook 0"}));
    EXPECT_EQ(found("审题"), (std::vector<std::string> {"生物期中卷 notebook 0"})) << "its tags";
    // A notebook result's path is its item id written as a number.
    EXPECT_EQ(PaperSearch(places()).find(QString::fromUtf8("光合作用"), 0).at(0).path, QString::number(first));

    // The notebook stays open: its changes lie in its write-ahead log, not yet in its file.
    question(1, "呼吸作用释放能量");
    // The notebook file is reported as changed although its file may not yet hold the change.
    index.noteFile(core::Installation::portable(m_dir.path()).notebookFile());
    ASSERT_TRUE(index.waitUntilComplete(OneChange));
    EXPECT_EQ(found("呼吸作用"), (std::vector<std::string> {"生物期中卷 notebook 0"}));
    book.remove(first);
    // The removal is left to a full scan instead of a noted file.
    index.scan();
    ASSERT_TRUE(index.waitUntilComplete(Settled));
    EXPECT_TRUE(found("光合作用").empty()) << "a scan sees a change that only the log holds";
}

TEST_F(Installation, TheMyPapersListStandsForItsPapers)
{
    // No scan: noting the list file alone brings its papers into the index.
    PaperIndex index(places(), {false});
    const QString outside = put("elsewhere/a.txt", "匀加速直线运动");
    const QString downloaded = put("doc/02_01_011_000_000_1_运动学.txt", "匀加速直线运动");
    // putMyPaper returns the list's path, so noting it reports the list that now names the outside
    // file.
    index.noteFile(putMyPaper(QString::fromUtf8("运动学笔记"), outside));
    ASSERT_TRUE(index.waitUntilComplete(OneChange));
    EXPECT_EQ(found("匀加速"), (std::vector<std::string> {"运动学笔记 mypapers 0"}));

    // The list is rewritten to name only the downloaded file; it is now found as a my paper, once.
    index.noteFile(putMyPaper(QString::fromUtf8("运动学"), downloaded));
    ASSERT_TRUE(index.waitUntilComplete(OneChange));
    EXPECT_EQ(found("匀加速"), (std::vector<std::string> {"运动学 mypapers 0"}))
        << "the paper that left the list and lies outside the download folder is gone";

    // An empty list takes the downloaded file out of my papers; it is found again as a document.
    index.noteFile(put("data/MyShitiList.dat", ""));
    ASSERT_TRUE(index.waitUntilComplete(OneChange));
    EXPECT_EQ(found("匀加速"), (std::vector<std::string> {"运动学 document 0"}))
        << "a document taken out of my papers stays a downloaded one";
}

TEST_F(Installation, PagesAreIndexedWithTheirCodesFirstAndAgainWhenRecognitionEnds)
{
    const QString unnamed = QString::fromUtf8("eorw函数，。");
    put("swf/01_01_011_000_000_20_glyphs.swf", site::pagesMovie({LatinPage, ChinesePage}, {}, unnamed));
    {
        // Indexed first without recognition; only words that the page's codes give are found.
        PaperIndex index(places(), {false});
        index.scan();
        ASSERT_TRUE(index.waitUntilComplete(Settled));
    }
    EXPECT_TRUE(found("函数").empty()) << "the codes alone do not name these glyphs";
    EXPECT_TRUE(found("brown fox").empty());
    EXPECT_EQ(found("quick"), (std::vector<std::string> {"glyphs reading 1"}));

    // Default options recognize the glyphs of both pages.
    PaperIndex index(places());
    index.scan();
    ASSERT_TRUE(index.waitUntilComplete(Settled));
    EXPECT_EQ(found("函数 定义域"), (std::vector<std::string> {"glyphs reading 2"}));
    EXPECT_EQ(found("brown fox"), (std::vector<std::string> {"glyphs reading 1"}));
    EXPECT_EQ(index.report().recognizedPages, 2);
    EXPECT_FALSE(QDir(m_dir.filePath("data/pagetext")).isEmpty()) << "what was recognized is kept for the reader";

    // A third index on the same stored index reads no page again.
    PaperIndex again(places());
    again.scan();
    ASSERT_TRUE(again.waitUntilComplete(Settled));
    EXPECT_EQ(again.report().recognizedPages, 0) << "a movie whose recognition ended is not read again";
}

TEST_F(Installation, APageOverItsRecognitionBudgetIsTriedAgainLaterNotAtTheNextStart)
{
    const QString path =
        put("swf/01_01_011_000_000_20_glyphs.swf", site::pagesMovie({LatinPage}, {}, QString::fromUtf8("eorw")));
    // A budget of zero images lets no glyph image be recognized.
    swf::recognition::Budget nothing;
    nothing.images = 0;
    {
        PaperIndex index(places(), {true, nothing});
        index.scan();
        ASSERT_TRUE(index.waitUntilComplete(Settled));
        EXPECT_EQ(index.report().recognizedPages, 1) << "the page gives what its codes say";
    }
    const StoredSource stored =
        PaperDatabase(places().installation.paperIndexFile(), PaperDatabase::Role::Reader).source(path).value();
    EXPECT_FALSE(stored.complete);
    // The retry time is in seconds since the epoch and lies more than a day ahead.
    EXPECT_GT(stored.retryAfter, QDateTime::currentSecsSinceEpoch() + 24 * 3600);

    // Default options, yet the movie is not recognized before its retry time.
    PaperIndex again(places());
    again.scan();
    ASSERT_TRUE(again.waitUntilComplete(Settled));
    EXPECT_EQ(again.report().recognizedPages, 0) << "not tried again before its time";
    EXPECT_TRUE(found("brown fox").empty());
    EXPECT_EQ(found("quick"), (std::vector<std::string> {"glyphs reading 1"}));
}

TEST_F(Installation, ADamagedDatabaseIsRebuiltFromTheFilesAndNothingElseIsTouched)
{
    put("doc/01_01_011_000_000_3_化学.doc", rtf("实验室制取氧气"));
    // A file of the data folder that a rebuild must not touch.
    const QString list = put("data/downedlist.dat", "tasks");
    {
        PaperIndex index(places(), {false});
        index.scan();
        ASSERT_TRUE(index.waitUntilComplete(Settled));
    }
    // One search object kept across the rebuild, to show it reads the new file.
    PaperSearch search(places());
    ASSERT_EQ(search.find(QString::fromUtf8("氧气")).size(), 1u);

    // The index file is replaced by 8192 bytes of one value.
    files::writeFileAtomically(places().installation.paperIndexFile(), std::string(8192, '\x33'));
    // The damaged file makes the search find nothing instead of failing the test.
    EXPECT_TRUE(search.find(QString::fromUtf8("氧气")).empty());
    PaperIndex index(places(), {false});
    index.scan();
    ASSERT_TRUE(index.waitUntilComplete(Settled));
    EXPECT_TRUE(index.report().rebuilt);
    EXPECT_EQ(search.find(QString::fromUtf8("氧气")).size(), 1u) << "the search follows the rebuilt file";
    EXPECT_EQ(files::readFile(list), "tasks");
    EXPECT_TRUE(QFile::exists(m_dir.filePath("doc/01_01_011_000_000_3_化学.doc")));
}

TEST_F(Installation, WithoutADataFolderNothingIsIndexedAndTheFailureIsSaid)
{
    // Without the data folder nothing can be indexed, yet the wait still ends.
    QDir(m_dir.filePath("data")).removeRecursively();
    PaperIndex index(places());
    index.scan();
    ASSERT_TRUE(index.waitUntilComplete(Settled));
    EXPECT_NE(index.report().error, "");
    // No index file exists, and the search gives no results.
    EXPECT_TRUE(found("x").empty());
}

} // namespace
