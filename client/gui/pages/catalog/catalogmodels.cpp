/*
 * Two grid models mirror catalog::Catalog. One rebuilds the category tree whenever categories load
 * and adds counts to the names as they are read. The other rebuilds the paper list whenever papers
 * are shown and sends check-box edits back to the catalog. Category rows map back to catalog
 * objects through (row, pointer) pairs recorded while appending, and paper rows map back by their
 * position among top-level rows.
 */
#include "client/gui/pages/catalog/catalogmodels.h"

#include "common/gbk.h"

#include <algorithm>

namespace gui {

namespace {

// Check-box cells hold the text True or False.
const char *tickCell(bool ticked)
{
    return ticked ? "True" : "False";
}

} // namespace

CatalogCategoryModel::CatalogCategoryModel(const catalog::Catalog &catalog, QObject *parent)
    : core::GridModel(1, parent)
    , m_catalog(catalog)
{
    setColumnCaption(0, gbk::literal("试题分类"));
    // Reloaded categories rebuild the tree; a new count only repaints it.
    connect(&catalog, &catalog::Catalog::categoriesLoaded, this, &CatalogCategoryModel::showCategories);
    connect(&catalog, &catalog::Catalog::counted, this, &CatalogCategoryModel::countsChanged);
    showCategories();
}

void CatalogCategoryModel::showCategories()
{
    core::GridUpdate update(*this);
    clear();
    // m_shown holds pointers into the catalog's categories, so it is emptied together with the
    // rows before the tree is appended again.
    m_shown.clear();
    appendUnder({}, m_catalog.categories());
}

void CatalogCategoryModel::appendUnder(const core::RowHandle &parent, const std::vector<catalog::Category> &categories)
{
    for (const catalog::Category &category : categories) {
        const core::RowHandle row = appendRow({gbk::fromQString(category.name)}, parent);
        // Each parent is recorded before its children, depth first.
        m_shown.emplace_back(row, &category);
        appendUnder(row, category.children);
    }
}

const catalog::Category *CatalogCategoryModel::categoryAt(const core::RowHandle &row) const
{
    // A row that is no longer in the model yields nullptr, as does one missing from m_shown.
    if (!contains(row))
        return nullptr;
    const auto shown =
        std::find_if(m_shown.begin(), m_shown.end(), [&row](const auto &entry) { return entry.first == row; });
    return shown == m_shown.end() ? nullptr : shown->second;
}

QVariant CatalogCategoryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != CountRole)
        return core::GridModel::data(index, role);
    const catalog::Category *category = categoryAt(rowOf(index));
    // Counts are asked of the catalog at each read and never stored in cells; for example, a
    // category named 语文 with a count of 3 reads 语文(3).
    const std::optional<std::size_t> counted = category ? m_catalog.count(*category) : std::nullopt;
    if (role == CountRole)
        return counted ? QVariant(qulonglong(*counted)) : QVariant();
    const QVariant name = core::GridModel::data(index, role);
    return counted ? QVariant(name.toString() + "(" + QString::number(*counted) + ")") : name;
}

void CatalogCategoryModel::countsChanged()
{
    // Every shown row is repainted, since any category's count may have changed.
    for (const auto &[row, category] : m_shown) {
        const QModelIndex shown = indexOf(row);
        emit dataChanged(shown, shown, {Qt::DisplayRole, CountRole});
    }
}

CatalogPaperModel::CatalogPaperModel(catalog::Catalog &catalog, Icons icons, QObject *parent)
    : core::GridModel(kColumns, parent)
    , m_catalog(catalog)
    , m_icons(std::move(icons))
{
    setColumnKind(kChoose, core::GridModel::ColumnKind::CheckBox);
    for (const int icon : {kRead, kDownload, kAnswer})
        setColumnKind(icon, core::GridModel::ColumnKind::Icon);
    const char *captions[] = {"选择", "试题名称", "试题大小", "阅读", "下载", "答案"};
    for (int column = 0; column < kColumns; ++column)
        setColumnCaption(column, gbk::literal(captions[column]));
    connect(&catalog, &catalog::Catalog::papersShown, this, &CatalogPaperModel::showPapers);
    connect(&catalog, &catalog::Catalog::paperTicked, this, &CatalogPaperModel::showTick);
}

void CatalogPaperModel::showPapers()
{
    core::GridUpdate update(*this);
    clear();
    for (const catalog::Paper &paper : m_catalog.papers())
        appendRow({tickCell(paper.ticked), gbk::fromQString(paper.name), gbk::fromQString(paper.size), m_icons.read,
            m_icons.download, m_icons.answer});
}

void CatalogPaperModel::showTick(std::size_t paper)
{
    // A place beyond the current list is ignored.
    if (paper < m_catalog.papers().size())
        setCell(childAt(int(paper)), kChoose, tickCell(m_catalog.papers()[paper].ticked));
}

std::optional<std::size_t> CatalogPaperModel::paperAt(const core::RowHandle &row) const
{
    const int position = positionOf(row);
    // Only top-level rows whose position lies inside the catalog's list map to a paper; the
    // position equals the list index because showPapers appends in list order.
    if (position < 0 || depthOf(row) != 0 || std::size_t(position) >= m_catalog.papers().size())
        return std::nullopt;
    return std::size_t(position);
}

bool CatalogPaperModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.column() != kChoose || role != Qt::CheckStateRole)
        return core::GridModel::setData(index, value, role);
    const std::optional<std::size_t> paper = paperAt(rowOf(index));
    if (!paper)
        return false;
    // Only the catalog is changed here; the cell is rewritten by showTick when the catalog emits
    // paperTicked.
    m_catalog.setTicked(*paper, value.toInt() == Qt::Checked);
    return true;
}

} // namespace gui
