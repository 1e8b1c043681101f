/*
 * Tests the free functions over the same list file that Collection uses, here with GBK-encoded
 * std::string paths instead of QString. readList returns every line, unparsable ones included,
 * while readPapers returns only the lines that parse as papers. AppendMyShiTi and DelMyShiTi
 * rewrite the file, and DelMyShiTi finds its line by key. loadExistingPapers reports through an
 * out parameter whether it dropped any paper, and keepCategoriesWithPapers prunes a GridModel of
 * categories in place.
 */
#include "client/core/mypapers/myshitilist.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mypapers;

namespace {

// An installation folder with data/ and a folder of documents.
class Installation {
public:
    Installation()
    {
        QDir(m_dir.path()).mkpath("data");
        QDir(m_dir.path()).mkpath("papers");
    }

    // The folder's path as GBK bytes, matching how paths are stored in the list file.
    std::string appDir() const { return gbk::fromPath(m_dir.path()) + "/"; }
    core::Installation installation() const { return core::Installation::portable(m_dir.path()); }
    // Writes the document under its GBK-encoded name, turned back into a filesystem path by
    // gbk::toPath, and returns the GBK path a list line would hold.
    std::string document(const char *utf8Name, std::string_view bytes = "doc") const
    {
        const std::string path = appDir() + "papers/" + gbk::literal(utf8Name);
        files::writeFileAtomically(gbk::toPath(path), bytes);
        return path;
    }
    void putList(const std::string &bytes) const { files::writeFileAtomically(listFilePath(installation()), bytes); }
    std::string list() const { return files::readFile(listFilePath(installation())).value_or("(missing)"); }

private:
    QTemporaryDir m_dir;
};

// Only the path and the key vary; the kind, the GBK name, the size and the flag are fixed.
MyShiTiLine paper(const std::string &path, const std::string &key)
{
    return {"01", gbk::literal("高考数学"), "1KB", path, "1", key};
}

} // namespace

TEST(MyShiTiList, MissingFileIsAnEmptyListAndTheFirstAppendCreatesIt)
{
    Installation app;
    EXPECT_TRUE(readList(app.installation()).empty());
    // Deleting from a missing file leaves the file missing.
    DelMyShiTi(app.installation(), "01_01_011_022_000_1_a.doc");
    EXPECT_EQ(app.list(), "(missing)") << "removing from no file writes nothing";

    const MyShiTiLine added = paper("/p/a b.doc", "01_01_011_022_000_1_a b.doc");
    AppendMyShiTi(app.installation(), added);
    EXPECT_EQ(app.list(), "01," + gbk::literal("高考数学") + ",1KB,/p/a b.doc,1,01_01_011_022_000_1_a b.doc,\r\n");
    EXPECT_EQ(readPapers(app.installation()), std::vector<MyShiTiLine> {added});
}

TEST(MyShiTiList, RemovingOneOfTwoEqualLinesRemovesTheLastAndKeepsUnreadableLines)
{
    Installation app;
    // Has no line end so that the same string serves both to build the file and to state the
    // expected result.
    const std::string equal = "01,a,1KB,/p/a.doc,1,01_01_011_000_1_a.doc,";
    app.putList(equal + "\r\nnot a paper\r\n" + equal + "\r\n02,b,2KB,/p/b.doc,0,02_b.doc,\r\n");
    ASSERT_EQ(readPapers(app.installation()).size(), 3u);

    // This key belongs to both equal lines, and only the later one is removed.
    DelMyShiTi(app.installation(), "01_01_011_000_1_a.doc");
    EXPECT_EQ(app.list(), equal + "\r\nnot a paper\r\n02,b,2KB,/p/b.doc,0,02_b.doc,\r\n");
    // After an unmatched delete and an append, index 1 of readList still holds the unparsable
    // line, with its CRLF stripped from text.
    DelMyShiTi(app.installation(), "no such key");
    AppendMyShiTi(app.installation(), paper("/p/c.doc", "c"));
    EXPECT_EQ(readList(app.installation())[1].text, "not a paper") << "an unreadable line survives every write";
}

TEST(MyShiTiList, LoadingDropsPapersWhoseDocumentsAreGone)
{
    Installation app;
    const std::string kept = app.document("试卷 一.doc");
    AppendMyShiTi(app.installation(), paper(app.appDir() + "papers/gone.doc", "01_01_011_000_1_gone.doc"));
    AppendMyShiTi(app.installation(), paper(kept, "01_01_011_000_1_kept.doc"));
    // The third entry points at the papers folder itself, which is not accepted as a document.
    AppendMyShiTi(app.installation(), paper(app.appDir() + "papers", "01_01_011_000_1_folder.doc"));

    bool removed = false;
    // The call sets removed, true here because two entries were dropped.
    const std::vector<MyShiTiLine> papers = loadExistingPapers(app.installation(), removed);
    EXPECT_TRUE(removed);
    ASSERT_EQ(papers.size(), 1u);
    EXPECT_EQ(papers[0].path, kept);
    EXPECT_EQ(readPapers(app.installation()), papers) << "the file holds only the paper whose document exists";

    // On a second run nothing is left to drop, so removed comes back false.
    loadExistingPapers(app.installation(), removed);
    EXPECT_FALSE(removed);
}

TEST(MyShiTiList, FieldsThatWouldBreakTheLineAreRefused)
{
    Installation app;
    // Each path holds a character that would split the line; the append throws and the file is
    // never created.
    for (const char *path : {"/p/a,b.doc", "/p/a\nb.doc", "/p/a\rb.doc"})
        EXPECT_THROW(AppendMyShiTi(app.installation(), paper(path, "k")), std::invalid_argument) << path;
    EXPECT_EQ(app.list(), "(missing)");
}

TEST(MyShiTiList, CategoryTreeKeepsOnlyCategoriesThatHoldPapers)
{
    // 01 高中 > {01_011_ 数学 > {01_011_022_ 代数, 01_011_023_ 几何}, 01_012_ 语文}; 02 初中 > 02_011_ 数学
    core::GridModel tree(kCategoryColumns);
    // Rows carry a name and the codes in column kCategoryCodes; the tree mirrors the comment
    // above, with ASCII names.
    const core::RowHandle high = tree.appendRow({"high", "01_"});
    const core::RowHandle maths = tree.appendRow({"maths", "01_011_"}, high);
    tree.appendRow({"algebra", "01_011_022_"}, maths);
    tree.appendRow({"geometry", "01_011_023_"}, maths);
    tree.appendRow({"chinese", "01_012_"}, high);
    const core::RowHandle middle = tree.appendRow({"middle", "02_"});
    tree.appendRow({"maths", "02_011_"}, middle);

    // Prunes in place: a leaf with no filed paper goes, and a group whose children have all gone
    // goes with them.
    keepCategoriesWithPapers(
        tree, {paper("/p/a.doc", "01_01_011_022_000_1_a.doc"), paper("/p/b.doc", "01_01_012_000_000_1_b.doc")});
    std::vector<std::string> left;
    // flatRows lists what is left in tree order, so the expected vector puts parents before
    // children.
    for (const core::RowHandle &row : tree.flatRows())
        left.push_back(tree.cell(row, kCategoryCodes));
    EXPECT_EQ(left, (std::vector<std::string> {"01_", "01_011_", "01_011_022_", "01_012_"}))
        << "the group 02_ went with its last leaf";
}

TEST(MyShiTiList, PapersOfACategoryInFileOrder)
{
    const std::vector<MyShiTiLine> papers = {paper("/a", "01_01_011_000_000_1_a.doc"),
        paper("/b", "01_01_012_000_000_1_b.doc"), paper("/c", "01_01_011_000_000_2_c.doc")};
    // The category part of each key decides the match; b is filed under 01_012_ and left out, and
    // the result follows the input order.
    const std::vector<MyShiTiLine> filed = papersOfCategory(papers, "01_011_");
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed[0].path, "/a");
    EXPECT_EQ(filed[1].path, "/c");
}
