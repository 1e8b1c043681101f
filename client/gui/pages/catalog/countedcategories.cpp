/*
 * A proxy over the category grid that adds each category's paper count to its name cell without
 * writing into the source model. Counts are keyed by the row's path cell, so rows with the same
 * path share a count, and a reset of the source empties them all.
 */
#include "client/gui/pages/catalog/countedcategories.h"

#include "client/core/catalog/paperlist.h"

namespace gui {

CountedCategories::CountedCategories(core::GridModel &categories, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_categories(categories)
{
    setSourceModel(&categories);
    // A tree read again is counted again.
    connect(&categories, &QAbstractItemModel::modelReset, this, [this] { m_counts.clear(); });
}

void CountedCategories::setCount(const core::RowHandle &category, std::size_t count)
{
    if (!m_categories.contains(category))
        return;
    // The count is stored under the path, and then only that row's name cell is repainted.
    m_counts[m_categories.cell(category, catalog::kCategoryPath)] = count;
    const QModelIndex shown = mapFromSource(m_categories.indexOf(category, catalog::kCategoryName));
    emit dataChanged(shown, shown, {Qt::DisplayRole, CountRole});
}

std::optional<std::size_t> CountedCategories::count(const core::RowHandle &category) const
{
    return countAt(m_categories.indexOf(category));
}

std::optional<std::size_t> CountedCategories::countAt(const QModelIndex &sourceIndex) const
{
    const core::RowHandle category = m_categories.rowOf(sourceIndex);
    if (!m_categories.contains(category))
        return std::nullopt;
    const auto found = m_counts.find(m_categories.cell(category, catalog::kCategoryPath));
    // Unknown rows and uncounted paths both give no value.
    return found == m_counts.end() ? std::nullopt : std::optional(found->second);
}

QVariant CountedCategories::data(const QModelIndex &index, int role) const
{
    const QVariant shown = QIdentityProxyModel::data(index, role);
    // Only the name column's display text and CountRole are altered; for example, 语文 with a count
    // of 3 displays as 语文(3).
    if (index.column() != catalog::kCategoryName || (role != Qt::DisplayRole && role != CountRole))
        return shown;
    const std::optional<std::size_t> counted = countAt(mapToSource(index));
    if (role == CountRole)
        return counted ? QVariant(qulonglong(*counted)) : QVariant();
    return counted ? QVariant(shown.toString() + "(" + QString::number(*counted) + ")") : shown;
}

} // namespace gui
