/*
 * Tests mypapers::Collection, which keeps the user's papers as comma-separated lines in the list
 * file of a portable installation made in a temporary folder. Each test builds a Collection over
 * that folder, seeds or reads the file through the helper Installation, and checks both the file's
 * exact bytes and what papers(), categories() and the signals report. Writes counts the
 * listWritten signals of ListEvents::instance() from its construction on, so a test can see how
 * many times one operation rewrote the file. codesOf flattens a category tree in order, so a whole
 * tree compares as one vector.
 */
#include "client/core/gridmodel.h"
#include "client/core/mypapers/collection.h"
#include "client/core/treelistfile.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mypapers;

namespace {

// An installation folder with data/ and a folder of documents.
class Installation {
public:
    // The QTemporaryDir member is built before this body runs, so data/ and papers/ are made
    // inside it, and both go away with the object.
    Installation()
    {
        QDir(m_dir.path()).mkpath("data");
        QDir(m_dir.path()).mkpath("papers");
    }

    // Ends in a slash so that relative names can be appended directly.
    QString appDir() const { return m_dir.path() + "/"; }
    // Each call makes a new portable core::Installation over the same folder, so the Collection
    // and the list helpers agree on where the list file lies.
    core::Installation installation() const { return core::Installation::portable(m_dir.path()); }
    // Writes a small file under papers/ so that the document exists on disk, and returns its full
    // path for a paper to point at.
    QString document(const char *utf8Name) const
    {
        const QString path = appDir() + "papers/" + QString::fromUtf8(utf8Name);
        files::writeFileAtomically(path, "doc");
        return path;
    }
    // Writes the list file's bytes without going through Collection, so a test can start from
    // lines that add could never produce.
    void putList(const std::string &bytes) const { files::writeFileAtomically(listFilePath(installation()), bytes); }
    // Reads back the raw bytes; "(missing)" marks a file that was never written, which several
    // tests assert on.
    std::string list() const { return files::readFile(listFilePath(installation())).value_or("(missing)"); }

private:
    QTemporaryDir m_dir;
};

// Only the path and the key vary between papers; the other fields are fixed, and these two are
// what the tests on removal, existence and categories look at.
Paper paper(const QString &path, const QString &key)
{
    return {"01", QStringLiteral("高考数学"), "1KB", path, "1", key};
}

// The writes of the list file from now on.
class Writes {
public:
    // Counts only the signals emitted since this object was made, so constructing it just before
    // an operation isolates that operation's writes.
    int count() const { return int(m_spy.count()); }

private:
    // The spy connects when Writes is constructed; writes made before that are not counted.
    QSignalSpy m_spy {&ListEvents::instance(), &ListEvents::listWritten};
};

// Depth-first, with each parent before its children: for the tree in
// CategoriesKeepOnlyThoseThatHoldPapers this yields 01_, 01_011_, 01_011_022_, 01_011_023_,
// 01_012_, 02_, 02_011_.
std::vector<QString> codesOf(const std::vector<Category> &categories)
{
    std::vector<QString> codes;
    for (const Category &category : categories) {
        codes.push_back(category.codes);
        for (const QString &child : codesOf(category.children))
            codes.push_back(child);
    }
    return codes;
}

} // namespace

TEST(Collection, MissingFileIsEmptyAndTheFirstAddCreatesIt)
{
    Installation app;
    Collection collection(app.installation());
    EXPECT_TRUE(collection.papers().empty());
    Writes writes;
    // Removing from a collection that has no file must emit no listWritten and must leave the file
    // absent.
    collection.remove(paper("/p/a.doc", "01_01_011_022_000_1_a.doc"));
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(app.list(), "(missing)") << "removing from no file writes nothing";

    QSignalSpy added(&collection, &Collection::added);
    // The path holds a space to show that spaces stay inside a field; the written line ends in a
    // trailing comma and CRLF.
    const Paper first = paper("/p/a b.doc", "01_01_011_022_000_1_a b.doc");
    collection.add(first);
    // The name is stored in GBK, so the expected bytes are built with gbk::literal rather than
    // from UTF-8.
    EXPECT_EQ(app.list(), "01," + gbk::literal("高考数学") + ",1KB,/p/a b.doc,1,01_01_011_022_000_1_a b.doc,\r\n");
    EXPECT_EQ(collection.papers(), std::vector<Paper> {first});
    EXPECT_EQ(added.count(), 1);
}

// Lines are kept as bytes: a GBK name, a byte that is no GBK character and a line that is no
// paper come back unchanged after papers are added and removed around them.
TEST(Collection, LinesNotChangedStayByteForByte)
{
    Installation app;
    const std::string chinese = "01," + gbk::literal("期中 试卷") + ",7KB,/d/" + gbk::literal("试卷") + ".doc,0,"
        + gbk::literal("01_01_011_000_000_7_期中 试卷.doc") + ",\r\n";
    const std::string oddBytes = "02,\x81\xff\x80,1KB,/d/x.doc,1,02_01_012_000_000_1_x.doc,\r\n";
    const std::string noPaper = "not a paper\r\n";
    // The file holds a GBK line, a line whose bytes are not valid GBK, and a line that does not
    // parse as a paper.
    app.putList(chinese + oddBytes + noPaper);
    Collection collection(app.installation());
    const Paper added = paper("/p/c.doc", "c");
    // Adding and then removing one paper rewrites the file twice, and each rewrite must reproduce
    // the untouched lines byte for byte.
    collection.add(added);
    collection.remove(added);
    EXPECT_EQ(app.list(), chinese + oddBytes + noPaper);
}

TEST(Collection, RemovingOneOfTwoEqualLinesRemovesTheLast)
{
    Installation app;
    const std::string equal = "01,a,1KB,/p/a.doc,1,01_01_011_000_1_a.doc,";
    // Two identical paper lines sit around an unparsable line; papers() yields 3 because the
    // unparsable line is not a paper.
    app.putList(equal + "\r\nnot a paper\r\n" + equal + "\r\n02,b,2KB,/p/b.doc,0,02_b.doc,\r\n");
    Collection collection(app.installation());
    const std::vector<Paper> papers = collection.papers();
    ASSERT_EQ(papers.size(), 3u);

    // papers[0] equals the paper of the third line, so the expected file keeps the first copy and
    // the unparsable line and drops only the later copy.
    collection.remove(papers[0]);
    EXPECT_EQ(app.list(), equal + "\r\nnot a paper\r\n02,b,2KB,/p/b.doc,0,02_b.doc,\r\n");
}

TEST(Collection, RemovingAllWritesTheFileOnce)
{
    Installation app;
    const std::string equal = "01,a,1KB,/p/a.doc,1,01_01_011_000_1_a.doc,\r\n";
    const std::string other = "02,b,2KB,/p/b.doc,0,02_b.doc,\r\n";
    const std::string kept = "14,k,2KB,/p/k.doc,0,14_k.doc,\r\n";
    app.putList(equal + kept + equal + other);
    Collection collection(app.installation());
    std::vector<Paper> shown = collection.papers();
    // Erasing the second paper, the kept line, leaves both copies of equal plus other; removeAll
    // must drop every listed line, duplicates included.
    shown.erase(shown.begin() + 1); // the kept paper is not shown

    Writes writes;
    // All three removals land in a single rewrite, which the count of 1 below checks.
    collection.removeAll(shown);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(app.list(), kept);
}

TEST(Collection, LoadingDropsPapersWhoseDocumentsAreGoneInOneWrite)
{
    Installation app;
    const QString kept = app.document("试卷 一.doc");
    Collection collection(app.installation());
    collection.add(paper(app.appDir() + "papers/gone.doc", "01_01_011_000_1_gone.doc"));
    collection.add(paper(kept, "01_01_011_000_1_kept.doc"));
    // A folder at the path does not count as a document, so this paper is dropped together with
    // gone.doc.
    collection.add(paper(app.appDir() + "papers", "01_01_011_000_1_folder.doc"));

    Writes writes;
    // loadExisting drops both entries that lack a document in one rewrite, emitting a single
    // listWritten.
    const Collection::Loaded loaded = collection.loadExisting();
    EXPECT_EQ(writes.count(), 1);
    EXPECT_TRUE(loaded.removedAny);
    ASSERT_EQ(loaded.papers.size(), 1u);
    EXPECT_EQ(loaded.papers[0].path, kept);
    EXPECT_EQ(collection.papers(), loaded.papers) << "the file holds only the paper whose document exists";

    // A second load finds nothing missing, so removedAny is false and no write happens.
    EXPECT_FALSE(collection.loadExisting().removedAny);
    EXPECT_EQ(writes.count(), 1) << "nothing to drop, nothing written";
}

TEST(Collection, FieldsThatWouldBreakTheLineAreRefused)
{
    Installation app;
    Collection collection(app.installation());
    // A comma, LF or CR in a field would split the line; add throws std::invalid_argument before
    // writing, so the file never appears.
    for (const char *path : {"/p/a,b.doc", "/p/a\nb.doc", "/p/a\rb.doc"})
        EXPECT_THROW(collection.add(paper(QString::fromUtf8(path), "k")), std::invalid_argument) << path;
    EXPECT_EQ(app.list(), "(missing)");
}

TEST(Collection, CategoriesKeepOnlyThoseThatHoldPapers)
{
    // 01 高中 > {01_011_ 数学 > {01_011_022_ 代数, 01_011_023_ 几何}, 01_012_ 语文}; 02 初中 > 02_011_ 数学
    Installation app;
    // Each row has two columns, the display name and the category code string; WriteTreeListFile
    // stores the tree where Collection reads its categories from.
    core::GridModel tree(2);
    const core::RowHandle high = tree.appendRow({gbk::literal("高中"), "01_"});
    const core::RowHandle maths = tree.appendRow({"maths", "01_011_"}, high);
    tree.appendRow({"algebra", "01_011_022_"}, maths);
    tree.appendRow({"geometry", "01_011_023_"}, maths);
    tree.appendRow({"chinese", "01_012_"}, high);
    const core::RowHandle middle = tree.appendRow({"middle", "02_"});
    tree.appendRow({"maths", "02_011_"}, middle);
    core::WriteTreeListFile(tree, app.installation().myPaperCategoriesFile());

    Collection collection(app.installation());
    const std::vector<Category> all = collection.categories();
    // There are two top-level groups, 高中 and middle, and seven codes across all levels.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, QStringLiteral("高中"));
    EXPECT_EQ(codesOf(all).size(), 7u);

    // These keys are filed under 01_011_022_ and 01_012_. The leaves 01_011_023_ and 02_011_ hold
    // no paper, and 02_ loses its only child so it goes too. 01_011_ and 01_ stay as ancestors of
    // leaves that hold papers.
    collection.add(paper("/p/a.doc", "01_01_011_022_000_1_a.doc"));
    collection.add(paper("/p/b.doc", "01_01_012_000_000_1_b.doc"));
    EXPECT_EQ(
        codesOf(collection.categoriesWithPapers()), (std::vector<QString> {"01_", "01_011_", "01_011_022_", "01_012_"}))
        << "the group 02_ went with its last leaf";
}

TEST(Collection, PapersOfACategoryInFileOrder)
{
    Installation app;
    Collection collection(app.installation());
    // By the category part of their keys, a and c are filed under 01_011_ and b under 01_012_;
    // papersOf keeps file order, so /a comes before /c.
    collection.add(paper("/a", "01_01_011_000_000_1_a.doc"));
    collection.add(paper("/b", "01_01_012_000_000_1_b.doc"));
    collection.add(paper("/c", "01_01_011_000_000_2_c.doc"));
    const std::vector<Paper> filed = collection.papersOf("01_011_");
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed[0].path, "/a");
    EXPECT_EQ(filed[1].path, "/c");
    // Only the whole name matches: 高考, a prefix of 高考数学, is not found.
    EXPECT_TRUE(holdsName(filed, QStringLiteral("高考数学")));
    EXPECT_FALSE(holdsName(filed, QStringLiteral("高考")));
}
