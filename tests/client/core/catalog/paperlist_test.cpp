// A paper's category named from the category tree by the codes of its full name.
#include "client/core/catalog/paperlist.h"

#include "common/gbk.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PaperCategory, TheCodesOfAFullNameNameItsCategoryFromTheTop)
{
    std::unique_ptr<core::GridModel> tree(catalog::newCategoryTree());
    const auto add = [&](const char *name, const char *path, const core::RowHandle &parent = {}) {
        return tree->appendRow({gbk::literal(name), path}, parent);
    };
    const core::RowHandle exam = add("高考", "01/");
    const core::RowHandle maths = add("数学", "01/002/", exam);
    add("北京", "01/002/001/", maths);
    add("语文", "01/001/", exam);
    add("公务员考试", "04/");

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
        EXPECT_EQ(catalog::categoryOf(*tree, gbk::literal(fullName)), category) << fullName;
}

} // namespace
