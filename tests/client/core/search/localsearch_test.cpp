// What the window's local search asks for: when typing is worth a search.
#include "client/core/search/localsearch.h"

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
