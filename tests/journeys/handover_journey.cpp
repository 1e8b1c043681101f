// Opening a movie from the desktop while the client runs: the file manager (or a terminal) starts
// a second `pemra FILE.swf`, which hands the file to the running client and ends; the running
// client reads it from its first page. A file that is no movie is named in a box, and the client
// goes on. This program is named pemra, as the client a person started is: a later copy counts
// only copies of that name as running.
#include "common/files.h"
#include "swf/document/document.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/journeys/journey.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>

using namespace journey;
using namespace std::chrono_literals;

namespace {

// The same program a person runs, started as the desktop starts it: with the file's path.
class LaterCopy {
public:
    explicit LaterCopy(const QString &file)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(PEMRA_PROGRAM, {file});
    }
    ~LaterCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Whether it ended of itself, with exit code 0, the running client answering meanwhile.
    bool endedWell()
    {
        return WaitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 30s)
            && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

QString shownMovie(const swf::PlayerWidget *player)
{
    return player->document() ? player->document()->path() : QString();
}

QString someDemoMovie()
{
    const QStringList movies = QDir(DemoSite::generated() + "/swf").entryList({"*.swf"}, QDir::Files, QDir::Name);
    return movies.isEmpty() ? QString() : DemoSite::generated() + "/swf/" + movies.first();
}

} // namespace

class HandOver : public Journey {
protected:
    // The single-instance socket lies in the temporary folder: one of the journey's own keeps both
    // copies from meeting a client this user runs elsewhere on the machine.
    void SetUp() override
    {
        Journey::SetUp();
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_sockets.path().toUtf8());
    }
    void TearDown() override
    {
        m_savedTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", m_savedTmp);
        Journey::TearDown();
    }

    // The client a person started: it listens under the name every copy of this user shares.
    std::unique_ptr<Client> startSharedClient()
    {
        return std::make_unique<Client>(appDir(), presence.port(), QString());
    }

private:
    QTemporaryDir m_sockets;
    QByteArray m_savedTmp;
};

TEST_F(HandOver, ASecondPemraWithAMovieHandsItToTheRunningClient)
{
    QTemporaryDir downloads;
    const QString source = someDemoMovie();
    ASSERT_FALSE(source.isEmpty()) << "the demo site has movies";
    // Named as a person names a file, not as the site names its movies.
    const QString movie = downloads.filePath(u8("2023.期中 试卷.SWF"));
    ASSERT_TRUE(QFile::copy(source, movie));

    DemoSite site;
    auto client = startSharedClient();
    client->openPage(u8("下载中心"));
    auto *player = client->find<swf::PlayerWidget>("FlashShiTi");

    LaterCopy second(movie);
    EXPECT_TRUE(second.endedWell()) << "the second copy hands over and ends";
    ASSERT_TRUE(WaitUntil([&] { return shownMovie(player) == movie; }))
        << "shown: " << shownMovie(player).toStdString();
    EXPECT_TRUE(player->isVisible()) << "the reading page is shown";
    EXPECT_EQ(player->page(), 1);
    keepPicture(&client->window(), "handover-reader");

    const QString notAMovie = downloads.filePath(u8("说明.txt"));
    files::writeFileAtomically(notAMovie, "not a movie");
    std::optional<LaterCopy> third;
    ASSERT_NO_FATAL_FAILURE(answerDialog(
        "msgWarning", [&] { third.emplace(notAMovie); },
        [&](QDialog *box) {
            EXPECT_TRUE(describeDialog(box).contains(notAMovie)) << describeDialog(box).toStdString();
            clickButton(box, u8("确定"));
        },
        30s));
    EXPECT_TRUE(third->endedWell());
    EXPECT_EQ(shownMovie(player), movie) << "the paper being read stays";
    EXPECT_FALSE(client->ended()) << "the client goes on";
}
