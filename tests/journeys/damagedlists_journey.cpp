// Lists the person keeps, damaged between two runs: once the window is up, one box names each and
// where its copy lies; the client goes on with those lists empty, and after it has written them
// again the damaged bytes are still in the installation.
#include "common/files.h"
#include "tests/journeys/journey.h"

#include <QDir>
#include <QMessageBox>
#include <QTreeView>

using namespace journey;

class DamagedLists : public Journey { };

TEST_F(DamagedLists, AreSetAsideNamedInOneBoxAndNeverWrittenOver)
{
    // Cut short, as a crash or a full disk leaves a file: the reader rejects it.
    const std::string downloadingBytes = std::string("\0\0\5\0", 4) + "cut short";
    const std::string downedBytes = "not a list at all";
    files::writeFileAtomically(appFile("data/downloadingList.dat"), downloadingBytes);
    files::writeFileAtomically(appFile("data/downedlist.dat"), downedBytes);
    DemoSite site;

    std::unique_ptr<Client> client;
    QString told;
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "msgWarning", [&] { client = startClient(); },
        [&](QDialog *box) {
            told = qobject_cast<QMessageBox *>(box)->text();
            clickButton(box, u8("确定"));
        }));
    const QStringList downloadingCopies = QDir(appFile("data")).entryList({"downloadingList.dat.damaged-*"});
    const QStringList downedCopies = QDir(appFile("data")).entryList({"downedlist.dat.damaged-*"});
    ASSERT_EQ(downloadingCopies.size(), 1);
    ASSERT_EQ(downedCopies.size(), 1);
    EXPECT_TRUE(told.startsWith(u8("以下列表文件无法读取，已另存并从空列表继续："))) << told.toStdString();
    EXPECT_TRUE(told.contains(u8("正在下载列表"))) << told.toStdString();
    EXPECT_TRUE(told.contains(u8("已下载列表"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(appFile("data/" + downloadingCopies.front()))));
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(appFile("data/" + downedCopies.front()))));

    ASSERT_NO_FATAL_FAILURE(client->openPage(u8("下载中心")));
    auto *navigation = client->find<QTreeView>("tlDownLeft");
    ASSERT_NO_FATAL_FAILURE(click(navigation, rowShowing(navigation, u8("正在下载"))));
    EXPECT_EQ(shownRows(client->find<QTreeView>("tlDownLoading")), 0) << "the list goes on empty";
    ASSERT_NO_FATAL_FAILURE(client->exitThroughMenu());

    EXPECT_TRUE(files::readFile(appFile("data/downloadingList.dat")).has_value()) << "written again at exit";
    EXPECT_EQ(files::readFile(appFile("data/" + downloadingCopies.front())), downloadingBytes);
    EXPECT_EQ(files::readFile(appFile("data/" + downedCopies.front())), downedBytes);
}

TEST_F(DamagedLists, ARecordOfMockExamsThatCannotBeReadIsSetAsideAndNamed)
{
    const std::string examBytes = "SQLite format 3 cut short";
    files::writeFileAtomically(appFile("data/exam.db"), examBytes);
    DemoSite site;

    std::unique_ptr<Client> client;
    QString told;
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "msgInformation", [&] { client = startClient(); },
        [&](QDialog *box) {
            told = qobject_cast<QMessageBox *>(box)->text();
            clickButton(box, u8("确定"));
        }));
    const QStringList copies = QDir(appFile("data")).entryList({"exam.db.damaged-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(told.contains(appFile("data/" + copies.front()))) << told.toStdString();
    EXPECT_EQ(files::readFile(appFile("data/" + copies.front())), examBytes) << "the person's record is kept";
}
