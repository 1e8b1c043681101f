// What the window's local search asks for and says: when typing is worth a search, and the
// line above the results.
#include "client/core/search/localsearch.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace search;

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
    LocalSearch local(Places::withDownloadDir(core::Installation::portable(installation.path()), {}));
    EXPECT_FALSE(local.state().isEmpty()) << "says what to type";
    local.setProgress(3, 40);
    EXPECT_TRUE(local.indexing());
    EXPECT_TRUE(local.state().contains("3 / 40")) << local.state().toStdString();
    local.setWords(QString::fromUtf8("电磁"));
    EXPECT_TRUE(local.state().contains("3 / 40")) << "the scan's progress stays in view while searching";
    EXPECT_TRUE(local.state().contains(QString::fromUtf8("电磁"))) << "nothing found yet, and it says so";
    local.setComplete();
    EXPECT_FALSE(local.indexing());
    EXPECT_FALSE(local.state().contains("3 / 40"));
}
