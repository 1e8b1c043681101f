// Keeping one's own papers: a local document with a Chinese name and blanks added under a
// category, shown, kept across a restart, and deleted.
#include "common/files.h"
#include "tests/journeys/journey.h"

#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QTreeView>

using namespace journey;

namespace {

// Opens the "我的试题" page and chooses "显示所有试题" from the tree's row menu, with no row given, so that
// every paper is listed before a row is looked for. The test calls it again after the restart and
// after the delete, so the tree it reads is listed afresh each time.
void showAllPapers(Client &client)
{
    ASSERT_NO_FATAL_FAILURE(client.openPage(u8("我的试题")));
    ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(client.find<QTreeView>("tlMyShiTi"), {}, u8("显示所有试题")));
}

} // namespace

class MyPapers : public Journey { };

TEST_F(MyPapers, AddAChineseNamedDocumentKeepItAcrossARestartAndDeleteIt)
{
    QTemporaryDir documents;
    const QString document = documents.filePath(u8("我的 期中 试卷.doc"));
    // Three KiB of one repeated character give the document a size on disk; what it holds is never
    // read.
    files::writeFileAtomically(document, std::string(3 * 1024, 'd'));
    const QString title = u8("期中 数学 试卷");

    DemoSite site;
    auto client = startClient();
    ASSERT_NO_FATAL_FAILURE(
        addToMyPapers(*client, document, title, [](QDialog *add) { keepPicture(add, "add-paper"); }));

    ASSERT_NO_FATAL_FAILURE(showAllPapers(*client));
    auto *papers = client->find<QTreeView>("tlMyShiTi");
    const QModelIndex added = rowShowing(papers, title, columnHeaded(papers, u8("试题名称")));
    ASSERT_TRUE(added.isValid()) << "the paper shows in my papers";
    EXPECT_EQ(shownText(papers, added, u8("位置")), document);
    keepPicture(&client->window(), "mypapers");

    ASSERT_NO_FATAL_FAILURE(client->exitThroughMenu());
    // A new client over the same installation folder can show the paper only if it was written
    // out, which is what the restart checks.
    client = startClient();
    ASSERT_NO_FATAL_FAILURE(showAllPapers(*client));
    papers = client->find<QTreeView>("tlMyShiTi");
    const QModelIndex kept = rowShowing(papers, title, columnHeaded(papers, u8("试题名称")));
    ASSERT_TRUE(kept.isValid()) << "a restart keeps it";

    // The row is clicked so that "删除" acts on that row.
    ASSERT_NO_FATAL_FAILURE(click(papers, kept));
    ASSERT_NO_FATAL_FAILURE(clickButton(&client->window(), u8("删除")));
    ASSERT_NO_FATAL_FAILURE(showAllPapers(*client));
    EXPECT_FALSE(rowShowing(papers, title, columnHeaded(papers, u8("试题名称"))).isValid()) << "deleted";
    EXPECT_TRUE(QFile::exists(document)) << "deleting the entry leaves the user's own file alone";
}
