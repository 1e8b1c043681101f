#include "paperlist.h"

#include "gbk.h"

namespace catalog {

namespace {

void caption(core::GridModel &grid, int column, const char *utf8)
{
    grid.setColumnCaption(column, gbk::literal(utf8));
}

} // namespace

core::GridModel *NewPaperList(QObject *parent)
{
    auto *papers = new core::GridModel(kPaperColumns, parent);
    papers->setColumnKind(kChoose, core::GridModel::ColumnKind::CheckBox);
    for (const int icon : {kRead, kDownload, kAnswer})
        papers->setColumnKind(icon, core::GridModel::ColumnKind::Icon);
    caption(*papers, kChoose, "选择");
    caption(*papers, kName, "试题名称");
    caption(*papers, kSize, "试题大小");
    caption(*papers, kRead, "阅读");
    caption(*papers, kDownload, "下载");
    caption(*papers, kAnswer, "答案");
    caption(*papers, kFullName, "试题全名称");
    return papers;
}

core::GridModel *NewCategoryTree(QObject *parent)
{
    auto *categories = new core::GridModel(kCategoryColumns, parent);
    caption(*categories, kCategoryName, "试题分类");
    return categories;
}

void ShowList(const std::vector<TShiTiNode> &entries, core::GridModel &papers, const SmallIcons &icons)
{
    core::GridUpdate update(papers);
    papers.clear();
    for (const TShiTiNode &entry : entries)
        papers.appendRow({"False", entry.ShiTiName, entry.ShiTiSize, icons.read, icons.download, icons.answer,
                          entry.ShiTiFullName});
}

std::vector<std::string> LeafPaths(const core::GridModel &categories)
{
    std::vector<std::string> paths;
    for (const core::RowHandle &row : categories.flatRows()) {
        if (categories.childCount(row) == 0)
            paths.push_back(categories.cell(row, kCategoryPath));
    }
    return paths;
}

} // namespace catalog
