// What the window's local search asks for and says: when typing is worth a search, the line
// above the results, and that only the last words typed are searched and shown.
#include "client/core/search/localsearch.h"

#include "common/jobs.h"
#include "tests/support/waiting.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace search;

namespace {

// An installation whose index holds two documents, each with words of its own.
struct IndexedInstallation {
    IndexedInstallation()
    {
        QDir().mkpath(places().installation.dataDir());
        PaperDatabase db(places().installation.paperIndexFile(), PaperDatabase::Role::Writer);
        db.begin();
        for (const auto &[name, text] : {std::pair("电磁", "电磁感应的规律"), std::pair("磁浮", "磁悬浮列车")}) {
            const QString path = dir.filePath(QString::fromUtf8(name) + ".txt");
            db.put({path, Kind::Document, 100, 1, {}, {}}, {{QString::fromUtf8(name), path, {}, text, {}}}, true);
        }
        db.commit();
    }
    Places places() const { return Places::withDownloadDir(core::Installation::portable(dir.path()), {}); }

    QTemporaryDir dir;
};

// Holds a worker until it is opened, or until the test ends, whichever comes first.
class Gate {
public:
    ~Gate() { open(); }
    void open()
    {
        if (!m_opened.exchange(true))
            m_release.set_value();
    }
    std::shared_future<void> opened() const { return m_future; }

private:
    std::promise<void> m_release;
    std::shared_future<void> m_future = m_release.get_future().share();
    std::atomic_bool m_opened {false};
};

} // namespace

TEST(LocalSearch, TwoCharactersOrOneHanCharacterAreWorthASearch)
{
    const struct {
        const char *typed;
        bool worth;
    } cases[] = {
        {"", false},
        {"a", false},
        {" a ", false},
        {"a b", true},
        {"ab", true},
        {"电", true},
        {" 磁 ", true},
        {"１", false},
        {"\xF0\xA0\x80\x80", true}, // a Han character beyond the basic plane
        {"，", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalSearch::worthSearching(QString::fromUtf8(c.typed)), c.worth) << c.typed;
}

TEST(LocalSearch, TheStateLineTellsTheScanWhileItRunsThenWhatWasFound)
{
    QTemporaryDir installation;
    jobs::Runner jobs;
    LocalSearch local(Places::withDownloadDir(core::Installation::portable(installation.path()), {}), jobs);
    EXPECT_FALSE(local.state().isEmpty()) << "says what to type";
    local.setProgress(3, 40);
    EXPECT_TRUE(local.indexing());
    EXPECT_TRUE(local.state().contains("3 / 40")) << local.state().toStdString();
    local.setWords(QString::fromUtf8("电磁"));
    ASSERT_TRUE(WaitUntil([&] { return !local.searching(); }));
    EXPECT_TRUE(local.state().contains("3 / 40")) << "the scan's progress stays in view while searching";
    EXPECT_TRUE(local.state().contains(QString::fromUtf8("电磁"))) << "nothing found yet, and it says so";
    local.setComplete();
    EXPECT_FALSE(local.indexing());
    EXPECT_FALSE(local.state().contains("3 / 40"));
}

// Typing faster than the pause searches only the words typed last, and a search still waiting
// for a worker when other words are typed never shows its results.
TEST(LocalSearch, OnlyTheLastWordsTypedAreSearchedAndShown)
{
    IndexedInstallation installation;
    jobs::Runner jobs(1);
    Gate gate;
    jobs.run(
        nullptr, [opened = gate.opened()](jobs::Control &) { opened.wait(); }, [](jobs::Result<jobs::NoResult>) {});

    LocalSearch local(installation.places(), jobs);
    QStringList shown;
    QObject::connect(&local, &LocalSearch::resultsChanged, [&] { shown << local.words(); });
    for (const char *typed : {"电", "电磁", "电磁感", "电磁感应"})
        local.setWords(QString::fromUtf8(typed));
    ASSERT_TRUE(WaitUntil([&] { return !local.typing(); }));
    EXPECT_TRUE(local.searching()) << "the search for the words typed waits for the worker";
    local.setWords(QString::fromUtf8("磁悬浮"));
    ASSERT_TRUE(WaitUntil([&] { return !local.typing(); }));
    gate.open();
    ASSERT_TRUE(WaitUntil([&] { return !local.searching(); }));
    jobs.waitForIdle();
    EXPECT_FALSE(WaitUntil([&] { return shown.size() > 1; }, std::chrono::milliseconds(100)));

    EXPECT_EQ(shown, QStringList {QString::fromUtf8("磁悬浮")});
    ASSERT_EQ(local.resultCount(), 1u);
    EXPECT_EQ(local.result(0).name, QString::fromUtf8("磁浮"));
    EXPECT_TRUE(local.snippet(0).text.contains(QString::fromUtf8("磁悬浮列车")));
}
