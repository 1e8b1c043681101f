// The notebook page as it draws itself: the notebook opening beside the window, and cards drawn
// from pictures made on workers that always show the item they stand for.
#include "client/core/notebook/notebookstate.h"
#include "client/gui/pages/notebook/frmnotebook.h"
#include "common/jobs.h"
#include "site/movies.h"
#include "tests/support/recordedrequests.h"
#include "tests/support/waiting.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class NotebookPageTest : public ::testing::Test {
protected:
    notebook::Places places() const { return {dir.filePath("notebook.db"), dir.filePath("notebook/")}; }

    // A paper of two pages, each a heading over lines of its own words.
    QString paper()
    {
        const QString path = dir.filePath("paper.swf");
        if (!QFile::exists(path)) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            const std::string bytes = site::pagesMovie({{QStringLiteral("第一页"), {QStringLiteral("1．甲乙丙丁")}},
                {QStringLiteral("第二页"), {QStringLiteral("2．一二三四五六七八九十")}}});
            file.write(bytes.data(), qint64(bytes.size()));
        }
        return path;
    }

    notebook::NewItem itemOn(int frame)
    {
        notebook::NewItem item;
        item.question.push_back({paper(), frame, QRect(0, 0, 9000, 3000), QStringLiteral("第%1页").arg(frame + 1)});
        item.paper = QStringLiteral("模拟卷");
        return item;
    }

    // The first card's picture once every picture asked for is drawn: the list lays its cards out
    // when first drawn, and a card asks for its picture when drawn.
    QImage firstCard(gui::TuFrmNotebook &page)
    {
        for (int round = 0; round < 2; ++round) {
            page.cards()->viewport()->grab();
            jobs.waitForIdle();
            QCoreApplication::processEvents();
        }
        const QRect card = page.cards()->visualRect(page.cards()->model()->index(0, 0));
        return page.cards()->viewport()->grab(card).toImage();
    }

    QTemporaryDir dir;
    jobs::Runner jobs;
    testsupport::RecordedRequests requests;
};

} // namespace

TEST_F(NotebookPageTest, ThePageSaysTheNotebookIsOpeningUntilItIs)
{
    notebook::Notebook(places()).add(itemOn(0));
    notebook::NotebookState state(places(), notebook::NotebookState::OpenLater {});
    state.openInBackground(jobs);
    gui::TuFrmNotebook page(state, requests, jobs, QString());
    auto *said = page.findChild<QLabel *>("lblNotebookState");
    EXPECT_EQ(said->text(), QStringLiteral("正在打开错题本…"));
    EXPECT_EQ(page.cards()->model()->rowCount(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !state.isOpening(); }));
    EXPECT_EQ(page.cards()->model()->rowCount(), 1);
    EXPECT_EQ(said->text(), QStringLiteral("共 1 道题，显示 1 道，1 道今日到期"));
}

TEST_F(NotebookPageTest, ACardNeverShowsThePictureOfAnItemRemovedBeforeIt)
{
    notebook::NotebookState state(places());
    gui::TuFrmNotebook page(state, requests, jobs, QString());
    page.resize(890, 540);
    page.show();
    const std::int64_t first = state.add(itemOn(0)).id;
    const QImage firstPage = firstCard(page);
    state.remove(first);
    const std::int64_t second = state.add(itemOn(1)).id;
    EXPECT_NE(second, first) << "ids are never used again";
    const QImage secondPage = firstCard(page);
    ASSERT_EQ(firstPage.size(), secondPage.size());
    EXPECT_NE(firstPage, secondPage) << "the new card shows its own question";

    state.remove(second);
    state.add(itemOn(0));
    EXPECT_EQ(firstCard(page), firstPage) << "the same question, the same picture";
}
