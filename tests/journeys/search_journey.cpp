// Finding a sentence in every paper on this computer: the search box's scope "本地", results
// while typing, and a double click that opens the reader at the result's page with the words
// marked.
#include "common/files.h"
#include "common/gbk.h"
#include "site/catalog.h"
#include "site/generator.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/journeys/journey.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

using namespace journey;
using namespace std::chrono_literals;

namespace {

// A paper of the demo site whose movie asks about the phrase on a later page only.
struct PhraseInPaper {
    QString name; // the paper's display name
    QString movie; // its reading file's name
    int page = 0;
};

PhraseInPaper paperAskingLate(const QString &phrase)
{
    const site::Catalog catalog = site::BuildCatalog(site::Profile::Demo);
    for (const site::Paper *paper : catalog.papers()) {
        if (paper->hasFigure)
            continue;
        const QStringList questions = site::QuestionsOf(*paper, site::Profile::Demo);
        qsizetype first = 0;
        while (first < questions.size() && !questions[first].contains(phrase))
            ++first;
        if (first >= site::kQuestionsPerPage && first < questions.size())
            return {gbk::toQString(paper->name), gbk::toPath(site::PaperSwfName(paper->fullName)),
                int(first / site::kQuestionsPerPage) + 1};
    }
    ADD_FAILURE() << "no paper of the demo site asks about the phrase on a later page";
    return {};
}

} // namespace

class LocalSearch : public Journey { };

TEST_F(LocalSearch, TypeAPhraseSeeItsPageAndOpenTheReaderThere)
{
    const QString phrase = u8("电磁感应");
    const PhraseInPaper paper = paperAskingLate(phrase);
    ASSERT_TRUE(QFile::copy(DemoSite::generated() + "/swf/" + paper.movie, appFile("swf/" + paper.movie)));

    DemoSite site;
    auto client = startClient();
    auto *scope = client->find<QComboBox>("cbSearchScope");
    scope->setFocus();
    QTest::keyClick(scope, Qt::Key_Down);
    ASSERT_EQ(scope->currentText(), u8("本地"));
    auto *box = client->find<QLineEdit>("beSreach");
    box->setFocus();
    type(box, phrase);

    auto *results = client->find<QTreeView>("tlSearchResults");
    ASSERT_TRUE(WaitUntil([&] { return rowShowing(results, paper.name).isValid(); }, 60000ms))
        << "the paper read at start-up is found while typing";
    const QModelIndex found = rowShowing(results, paper.name);
    EXPECT_EQ(shownText(results, found, u8("页")), QString::number(paper.page));
    EXPECT_EQ(shownText(results, found, u8("类型")), u8("阅读文件"));
    EXPECT_TRUE(shownText(results, found, u8("内容")).contains(phrase));
    keepPicture(&client->window(), "search-local");

    doubleClick(results, found);
    auto *player = client->find<swf::PlayerWidget>("FlashShiTi");
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(player->movie()).fileName() == paper.movie; }));
    EXPECT_TRUE(player->isVisible()) << "the reading page is shown";
    EXPECT_EQ(player->page(), paper.page);
    EXPECT_TRUE(player->findBarOpen());
    EXPECT_EQ(player->findText(), phrase);
    EXPECT_GT(player->matchCount(), 0) << "the words are marked on the page";
    EXPECT_FALSE(results->isVisible()) << "the results make way for the reader";
    keepPicture(&client->window(), "search-reader");
}
