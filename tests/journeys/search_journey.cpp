// Finding a sentence in every paper on this computer: the search box's scope "本地", results
// while typing, a double click that opens the reader at the result's page with the words
// marked, and a paper that joins "我的试题" found at once.
#include "common/files.h"
#include "common/gbk.h"
#include "site/catalog.h"
#include "site/generator.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/journeys/journey.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace journey;
using namespace std::chrono_literals;

namespace {

// A paper of the demo site whose movie asks about the phrase on a later page only.
struct PhraseInPaper {
    QString name; // the paper's display name
    QString movie; // its reading file's name
    // The 1-based page of the first question that holds the phrase; stays 0 when no paper
    // qualifies.
    int page = 0;
};

// Builds the demo site's catalog and, skipping papers with a figure, returns the first paper whose
// first question containing the phrase falls on page two or later. With, say, ten questions a
// page, a first match at index 23 gives page 23 / 10 + 1 = 3.
PhraseInPaper paperAskingLate(const QString &phrase)
{
    const site::Catalog catalog = site::buildCatalog(site::Profile::Demo);
    for (const site::Paper *paper : catalog.papers()) {
        if (paper->hasFigure)
            continue;
        const QStringList questions = site::questionsOf(*paper, site::Profile::Demo);
        qsizetype first = 0;
        // Leaves first equal to questions.size() when no question holds the phrase.
        while (first < questions.size() && !questions[first].contains(phrase))
            ++first;
        // The lower bound rules out a match on the first page, and the upper bound rules out a
        // paper with no match at all.
        if (first >= site::kQuestionsPerPage && first < questions.size())
            return {gbk::toQString(paper->name), gbk::toPath(site::paperSwfName(paper->fullName)),
                int(first / site::kQuestionsPerPage) + 1};
    }
    // This failure does not stop the test, which goes on with an empty name, movie and page 0.
    ADD_FAILURE() << "no paper of the demo site asks about the phrase on a later page";
    return {};
}

// Counts the ticks of a quick timer of the window's thread: they stop while the window is stuck.
class Ticker {
public:
    // The timer belongs to the current thread, so it only counts while that thread's event loop
    // runs.
    Ticker()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start(5);
    }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

// Key_Down moves the scope box to its next entry, which must be the local one. Focus then goes to
// the search box, so keys typed next land there.
QLineEdit *chooseLocalScope(Client &client)
{
    auto *scope = client.find<QComboBox>("cbSearchScope");
    scope->setFocus();
    QTest::keyClick(scope, Qt::Key_Down);
    EXPECT_EQ(scope->currentText(), u8("本地"));
    auto *box = client.find<QLineEdit>("beSreach");
    box->setFocus();
    return box;
}

void searchLocally(Client &client, const QString &words)
{
    type(chooseLocalScope(client), words);
}

} // namespace

// Adds nothing to Journey; it only names the tests.
class LocalSearch : public Journey { };

TEST_F(LocalSearch, TypeAPhraseSeeItsPageAndOpenTheReaderThere)
{
    const QString phrase = u8("电磁感应");
    const PhraseInPaper paper = paperAskingLate(phrase);
    // The reading file is copied into the installation before the client starts, so the start-up
    // scan is what finds it.
    ASSERT_TRUE(QFile::copy(DemoSite::generated() + "/swf/" + paper.movie, appFile("swf/" + paper.movie)));

    DemoSite site;
    auto client = startClient();
    // Typed key by key, as a person types: the window answers after every key, and goes on
    // answering while the words are looked up.
    QLineEdit *box = chooseLocalScope(*client);
    // Started only after the scope is chosen, so every tick counted below comes from the typing
    // and the lookup.
    Ticker ticker;
    for (const QChar key : phrase) {
        type(box, key);
        // Each key's snapshot must be passed before the next key is typed, so a window stuck on
        // any single key fails here.
        const int ticks = ticker.ticks();
        ASSERT_TRUE(WaitUntil([&] { return ticker.ticks() > ticks; })) << "the window answers after a key";
    }
    auto *results = client->find<QTreeView>("tlSearchResults");
    // Taken after the last key, so more ticks by the time results show mean the loop kept running
    // during the lookup.
    const int typed = ticker.ticks();
    ASSERT_TRUE(WaitUntil([&] { return rowShowing(results, paper.name).isValid(); }, 60000ms))
        << "the paper read at start-up is found while typing";
    EXPECT_GT(ticker.ticks(), typed) << "the window answered while the results were looked up";
    const QModelIndex found = rowShowing(results, paper.name);
    EXPECT_EQ(shownText(results, found, u8("页")), QString::number(paper.page));
    EXPECT_EQ(shownText(results, found, u8("类型")), u8("阅读文件"));
    EXPECT_TRUE(shownText(results, found, u8("内容")).contains(phrase));
    keepPicture(&client->window(), "search-local");

    ASSERT_NO_FATAL_FAILURE(doubleClick(results, found));
    auto *player = client->find<swf::PlayerWidget>("FlashShiTi");
    // Waits until the player holds this paper's movie, not just any document.
    ASSERT_TRUE(WaitUntil(
        [&] { return player->document() && QFileInfo(player->document()->path()).fileName() == paper.movie; }));
    EXPECT_TRUE(player->isVisible()) << "the reading page is shown";
    EXPECT_EQ(player->page(), paper.page);
    EXPECT_TRUE(player->findBarOpen());
    // The player's first line edit is its find bar, which must carry the searched phrase.
    EXPECT_EQ(player->findChild<QLineEdit *>()->text(), phrase);
    EXPECT_FALSE(player->currentMatchRect().isEmpty()) << "the words are marked on the page";
    EXPECT_FALSE(results->isVisible()) << "the results make way for the reader";
    keepPicture(&client->window(), "search-reader");
}

TEST_F(LocalSearch, APaperAddedToMyPapersIsFoundRightAway)
{
    QTemporaryDir documents;
    const QString document = documents.filePath(u8("笔记.txt"));
    files::writeFileAtomically(document, u8("第三题：磁悬浮列车利用同名磁极相互排斥。").toStdString());
    const QString title = u8("物理 复习 笔记");

    DemoSite site;
    auto client = startClient();
    ASSERT_NO_FATAL_FAILURE(searchLocally(*client, u8("磁悬浮")));
    auto *results = client->find<QTreeView>("tlSearchResults");
    // The state label no longer showing "正在" marks the end of the start-up scan. Only then does an
    // empty result list mean no file holds the words, rather than a scan still running.
    ASSERT_TRUE(
        WaitUntil([&] { return !client->find<QLabel>("lblSearchState")->text().contains(u8("正在")); }, 60000ms))
        << "the start-up scan ends";
    EXPECT_EQ(shownRows(results), 0) << "nothing holds the words yet";

    ASSERT_NO_FATAL_FAILURE(addToMyPapers(*client, document, title));

    // A far shorter limit than the scan's, so the paper has to reach the index when it joins, not
    // at some later scan.
    ASSERT_TRUE(WaitUntil([&] { return rowShowing(results, title).isValid(); }, 5000ms))
        << "the paper is in the index as soon as it joins my papers";
    const QModelIndex found = rowShowing(results, title);
    EXPECT_EQ(shownText(results, found, u8("类型")), u8("我的试题"));
    EXPECT_TRUE(shownText(results, found, u8("内容")).contains(u8("磁悬浮列车")));
}

TEST_F(LocalSearch, ADownloadFolderChosenInTheSettingsIsSearchedAtOnce)
{
    QTemporaryDir folders;
    const QString downloads = folders.filePath(u8("新的下载"));
    QDir().mkpath(downloads);
    files::writeFileAtomically(downloads + u8("/物理复习.txt"), u8("第五题：超导体的迈斯纳效应是什么？").toStdString());

    DemoSite site;
    auto client = startClient();
    answerDialog(
        "frmSetup", [&] { client->chooseMainMenu(u8("设置")); },
        [downloads](QDialog *settings) {
            ASSERT_NO_FATAL_FAILURE(showSettingsPage(settings, u8("下载设置")));
            ASSERT_NO_FATAL_FAILURE(answerDialog(
                "dlgChooseDownDir", [settings] { clickButton(settings, u8("指定目录")); },
                [downloads](QDialog *chooser) { chooseInFileDialog(chooser, downloads); }));
            ASSERT_NO_FATAL_FAILURE(clickButton(settings, u8("确定")));
        });

    ASSERT_NO_FATAL_FAILURE(searchLocally(*client, u8("迈斯纳")));
    auto *results = client->find<QTreeView>("tlSearchResults");
    ASSERT_TRUE(WaitUntil([&] { return shownRows(results) == 1; }, 60000ms))
        << "the document in the new folder is found without a restart";
    // Row 0 is the only row, because the wait above required exactly one.
    const QModelIndex found = results->model()->index(0, 0);
    EXPECT_EQ(shownText(results, found, u8("类型")), u8("下载的试题"));
    EXPECT_TRUE(shownText(results, found, u8("内容")).contains(u8("超导体")));
}
