// The catalog's category tree as its file gives it, and a paper's category named from it by the
// codes of its full name.
#include "client/core/catalog/catalog.h"
#include "common/gbk.h"
#include "formats/treelistio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Catalog, TheCodesOfAFullNameNameItsCategoryFromTheTop)
{
    QTemporaryDir app;
    const struct {
        int depth;
        const char *name;
        const char *path;
    } nodes[] = {
        {0, "高考", "01/"},
        {1, "数学", "01/002/"},
        {2, "北京", "01/002/001/"},
        {1, "语文", "01/001/"},
        {0, "公务员考试", "04/"},
    };
    std::vector<treelist::Row> rows;
    for (const auto &node : nodes) {
        treelist::Row row;
        row.depth = node.depth;
        row.cells = {gbk::literal(node.name), node.path};
        rows.push_back(row);
    }
    treelist::writeFile(app.filePath("PMClass.pmk"), treelist::fromRows(2, treelist::kPlainMask, rows));
    jobs::Runner jobs;
    catalog::Catalog catalog(core::Installation::portable(app.path()), core::Site {}, jobs);
    catalog.loadCategories();
    EXPECT_EQ(catalog.leafPaths(), (std::vector<std::string> {"01/002/001/", "01/001/", "04/"}));

    const std::vector<std::pair<const char *, QString>> cases {
        {"01_01_002_001_000_96_期中 数学.doc", QStringLiteral("高考/数学/北京")},
        {"02_01_001_000_000_5_作文.doc", QStringLiteral("高考/语文")},
        {"14_01_002_001_000_7_答案.doc", QStringLiteral("高考/数学/北京")},
        {"soft/01_01_001_000_000_5_作文.doc", QStringLiteral("高考/语文")}, // the name after its folder
        {"01_01_002_009_000_96_无此类.doc", QString()}, // no such leaf
        {"01_00_000_000_000_96_未分类.doc", QString()}, // no level at all
        {"01_01_002.doc", QString()}, // too few fields
        {"/home/me/物理.swf", QString()}, // a local movie
    };
    for (const auto &[fullName, category] : cases)
        EXPECT_EQ(catalog.categoryOf(QString::fromUtf8(fullName)), category) << fullName;
}

} // namespace
