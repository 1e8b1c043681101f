// Ending the client while papers download: it ends at once, every task is listed again at the
// next start, and the partial files stay for later.
#include "tests/journeys/journey.h"

#include <QDir>
#include <QTreeView>

using namespace journey;

namespace {

constexpr int kSlowRateKb = 512;

// The demo site's papers with large documents: names as the lists show them, and file names.
std::vector<std::pair<QString, QString>> largePapers()
{
    std::vector<std::pair<QString, QString>> papers;
    const QDir documents(DemoSite::generated() + "/doc");
    for (const QFileInfo &document : documents.entryInfoList(QDir::Files, QDir::Size)) {
        if (document.size() < (10 << 20))
            break;
        papers.emplace_back(document.fileName().section('_', -1).section('.', 0, 0), document.fileName());
    }
    return papers;
}

} // namespace

class ExitWhileDownloading : public Journey { };

TEST_F(ExitWhileDownloading, EndsPromptlyKeepsTheListsAndThePartialFiles)
{
    const auto papers = largePapers();
    ASSERT_GE(papers.size(), 3u);
    DemoSite site(kSlowRateKb);
    auto client = startClient();
    auto *catalog = client->find<QTreeView>("tlShiTiInfo");
    for (const auto &[name, file] : papers) {
        client->search(name);
        ASSERT_TRUE(WaitUntil([&] { return rowShowing(catalog, name, 1).isValid(); }));
        ASSERT_NO_FATAL_FAILURE(clickCell(catalog, rowShowing(catalog, name, 1), u8("下载")));
    }
    for (const auto &[name, file] : papers)
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo(appFile("doc/" + file + ".part")).size() > 0; }));

    ASSERT_NO_FATAL_FAILURE(client->exitThroughMenu());
    for (const auto &[name, file] : papers) {
        EXPECT_TRUE(QFile::exists(appFile("doc/" + file + ".part"))) << "the partial file stays";
        EXPECT_FALSE(QFile::exists(appFile("doc/" + file)));
    }

    client = startClient();
    ASSERT_NO_FATAL_FAILURE(client->openPage(u8("下载中心")));
    auto *navigation = client->find<QTreeView>("tlDownLeft");
    ASSERT_NO_FATAL_FAILURE(click(navigation, rowShowing(navigation, u8("正在下载"))));
    auto *downloading = client->find<QTreeView>("tlDownLoading");
    EXPECT_EQ(shownRows(downloading), int(papers.size())) << "every task is listed again";
    for (const auto &[name, file] : papers)
        EXPECT_TRUE(rowShowing(downloading, name, 1).isValid()) << name.toStdString();
}
