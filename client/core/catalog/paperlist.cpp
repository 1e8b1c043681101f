/*
 * Builds the catalog's two grids and turns paper rows back into papers. The paper list gets a
 * check-box column, three icon columns and captions; the category tree gets one captioned column.
 * paperOf reads a row's cells into a PaperRef and names its category by matching the codes in the
 * full name against the tree's hidden path column. PaperListFill numbers each request with ask().
 * begin() accepts only the latest request's number, empties the list and hands out a fill number.
 * append() and end() act only for the newest fill number, so batches from an overtaken fill are
 * dropped.
 */
#include "client/core/catalog/paperlist.h"

#include "common/gbk.h"

#include <QStringList>

namespace catalog {

namespace {

void caption(core::GridModel &grid, int column, const char *utf8)
{
    // Captions are given as UTF-8 source text and stored through gbk::literal.
    grid.setColumnCaption(column, gbk::literal(utf8));
}

} // namespace

core::GridModel *newPaperList(QObject *parent)
{
    auto *papers = new core::GridModel(kPaperColumns, parent);
    papers->setColumnKind(kChoose, core::GridModel::ColumnKind::CheckBox);
    // The read, download and answer columns show the icon bytes that PaperListFill::append puts in
    // their cells.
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

core::GridModel *newCategoryTree(QObject *parent)
{
    auto *categories = new core::GridModel(kCategoryColumns, parent);
    caption(*categories, kCategoryName, "试题分类");
    return categories;
}

core::PaperRef paperOf(const core::GridModel &papers, const core::RowHandle &row, const std::string &docUrl,
    const core::GridModel &categories)
{
    core::PaperRef paper;
    paper.name = gbk::toQString(papers.cell(row, kName));
    paper.fullName = gbk::toQString(papers.cell(row, kFullName));
    paper.docUrl = gbk::toQString(docUrl);
    paper.sizeKB = core::PaperRef::sizeFromText(gbk::toQString(papers.cell(row, kSize)));
    // The category is looked up from the raw full-name cell, before any GBK conversion.
    paper.category = categoryOf(categories, papers.cell(row, kFullName));
    return paper;
}

QString categoryOf(const core::GridModel &categories, std::string_view fullName)
{
    // Only the last path segment is parsed, so "a/b/KK_01_02_00_00_x" becomes "KK_01_02_00_00_x".
    const std::size_t slash = fullName.rfind('/');
    if (slash != std::string_view::npos)
        fullName.remove_prefix(slash + 1);
    // The kind code, then one code a level; a level the category lacks is all zeros.
    std::string path;
    int levels = 0;
    // Parsing starts at the first underscore, which skips the kind code. With no underscore at all
    // the loop never runs and the result is empty.
    std::size_t from = fullName.find('_');
    // At most four codes are read, each closed by the next underscore. "KK_01_02_00_00_x" gives
    // 01, 02, 00, 00, so path is "01/02/" and levels is 2.
    for (int field = 0; field < 4 && from != std::string_view::npos; ++field) {
        const std::size_t to = fullName.find('_', from + 1);
        if (to == std::string_view::npos)
            return {};
        const std::string_view code = fullName.substr(from + 1, to - from - 1);
        // An empty or all-zero code adds nothing to path and does not count as a level.
        if (!code.empty() && code.find_first_not_of('0') != std::string_view::npos) {
            path.append(code).push_back('/');
            ++levels;
        }
        from = to;
    }
    if (levels == 0)
        return {};
    for (const core::RowHandle &row : categories.flatRows()) {
        // A row matches only if its depth plus one equals the number of levels and its hidden path
        // cell equals path exactly, trailing "/" included.
        if (categories.depthOf(row) + 1 != levels || categories.cell(row, kCategoryPath) != path)
            continue;
        QStringList names;
        // The loop climbs from the matched row to the top, prepending each name, so the result
        // reads from the top down, such as "Tests/Maths".
        for (core::RowHandle at = row; at.exists(); at = categories.parentOf(at))
            names.prepend(gbk::toQString(categories.cell(at, kCategoryName)));
        return names.join('/');
    }
    return {};
}

PaperListFill::PaperListFill(core::GridModel &papers, SmallIcons icons, QObject *parent)
    : QObject(parent)
    , m_papers(papers)
    , m_icons(std::move(icons))
{
}

unsigned PaperListFill::ask()
{
    // The first number handed out is 1. Because of this, 0 can serve as the "rejected" value of
    // begin().
    return ++m_asked;
}

unsigned PaperListFill::begin(unsigned asked)
{
    // A fill for any request but the latest is refused before the list is touched.
    if (asked != m_asked)
        return 0;
    m_papers.clear();
    // m_newest starts at 0 and is incremented before it is returned, so an accepted fill is never
    // 0.
    return ++m_newest;
}

bool PaperListFill::append(unsigned fill, std::span<const formats::TShiTiNode> entries)
{
    // The explicit 0 check matters before any begin(). At that point m_newest is still 0, and a
    // refused fill would otherwise match it.
    if (fill == 0 || fill != m_newest)
        return false;
    core::GridUpdate update(m_papers);
    // Each row starts unticked ("False"), and its cells follow the column order kChoose through
    // kFullName.
    for (const formats::TShiTiNode &entry : entries)
        m_papers.appendRow({"False", entry.ShiTiName, entry.ShiTiSize, m_icons.read, m_icons.download, m_icons.answer,
            entry.ShiTiFullName});
    return true;
}

void PaperListFill::end(unsigned fill, bool cut)
{
    // A stale or refused fill ends silently, so filled is emitted only for the fill the list
    // currently shows.
    if (fill != 0 && fill == m_newest)
        emit filled(cut);
}

std::vector<std::string> leafPaths(const core::GridModel &categories)
{
    std::vector<std::string> paths;
    for (const core::RowHandle &row : categories.flatRows()) {
        // A leaf is a row with no children. Its path is taken as stored, ending in "/".
        if (categories.childCount(row) == 0)
            paths.push_back(categories.cell(row, kCategoryPath));
    }
    return paths;
}

} // namespace catalog
