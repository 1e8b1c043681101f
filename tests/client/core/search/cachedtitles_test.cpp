// The site's search without the site: titles of the catalog's list cache.
#include "client/core/search/cachedtitles.h"
#include "common/files.h"
#include "common/gbk.h"
#include "site/pages.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace search;

namespace {

// A site full name in GBK: fixed leading fields, size 12, then the title, ending ".doc".
std::string fullName(const char *utf8Name)
{
    return gbk::literal("01_01_011_000_000_12_") + gbk::literal(utf8Name) + ".doc";
}

// A portable installation in a temporary folder with the list and data folders that the cache
// files go into.
class ListCache : public testing::Test {
protected:
    ListCache()
    {
        QDir(m_dir.path()).mkpath("list");
        QDir(m_dir.path()).mkpath("data");
    }

    // Each name is written into a list page at the given path, relative to the installation.
    void cache(const QString &relativePath, const std::vector<const char *> &names)
    {
        std::vector<std::string> fullNames;
        for (const char *name : names)
            fullNames.push_back(fullName(name));
        files::writeFileAtomically(m_dir.filePath(relativePath), site::listPage("list", fullNames));
    }

    std::vector<std::string> find(const char *words, std::size_t limit = 100)
    {
        std::vector<std::string> names;
        // Titles come back in GBK and are turned into UTF-8 so they can be compared with the
        // literals.
        for (const formats::TShiTiNode &entry : findCachedTitles(installation(), gbk::literal(words), limit))
            names.push_back(gbk::toQString(entry.ShiTiName).toStdString());
        return names;
    }

    core::Installation installation() const { return core::Installation::portable(m_dir.path()); }

    QTemporaryDir m_dir;
};

TEST_F(ListCache, FindsTitlesHoldingEveryWordNewestListFirstEachOnce)
{
    cache("list/01_011_.dat", {"2008年 高考数学 第1套", "2009年 高考物理 第1套", "Physics Mock 2"});
    cache("list/01_012_.dat", {"2010年 高考数学 第2套"});
    cache("data/newweb.dat", {"2010年 高考数学 第2套", "2011年 高考数学 第1套"});

    // newweb.dat's titles come first, then the 2008 title. "2010年 高考数学 第2套" appears once, though
    // two lists hold it.
    EXPECT_EQ(find("数学"),
        (std::vector<std::string> {"2010年 高考数学 第2套", "2011年 高考数学 第1套", "2008年 高考数学 第1套"}));
    // Runs of spaces separate words, and a title must hold every word: the 2010 title has no
    // "第1套".
    EXPECT_EQ(find("数学  第1套"), (std::vector<std::string> {"2011年 高考数学 第1套", "2008年 高考数学 第1套"}));
    // Latin words match whatever their case.
    EXPECT_EQ(find("physics MOCK"), (std::vector<std::string> {"Physics Mock 2"}));
    EXPECT_EQ(find("数学", 2).size(), 2u);
    EXPECT_TRUE(find("化学").empty());
    // Input that is only spaces holds no words and finds nothing.
    EXPECT_TRUE(find("   ").empty());
}

TEST_F(ListCache, NoCacheFindsNothing)
{
    // The installation's folder doesn't exist at all.
    EXPECT_TRUE(
        findCachedTitles(core::Installation::portable(m_dir.filePath("missing")), gbk::literal("数学")).empty());
}

} // namespace
