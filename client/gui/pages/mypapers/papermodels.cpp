/*
 * Two GridModel subclasses that keep, beside the cells, the objects each row was built from, so
 * the page can map a row back to a Paper or Category. PaperListModel keeps m_papers in step with
 * its top-level rows, position for position. CategoryTreeModel pairs each row handle with its
 * category in m_shown. Both refill inside a GridUpdate, clearing the cells and the side list
 * together.
 */
#include "client/gui/pages/mypapers/papermodels.h"

#include "common/gbk.h"

#include <algorithm>

namespace gui {

PaperListModel::PaperListModel(QObject *parent)
    : core::GridModel(kColumns, parent)
{
    const char *captions[] = {"试题名称", "大小", "位置", "选择"};
    for (int column = 0; column < kColumns; ++column)
        setColumnCaption(column, gbk::literal(captions[column]));
    setColumnKind(kChoose, core::GridModel::ColumnKind::CheckBox);
}

void PaperListModel::show(std::vector<mypapers::Paper> papers)
{
    core::GridUpdate update(*this);
    clear();
    m_papers.clear();
    for (const mypapers::Paper &paper : papers)
        append(paper);
}

void PaperListModel::append(const mypapers::Paper &paper)
{
    // The choose column starts as the text "False", an unchecked box.
    appendRow({gbk::fromQString(paper.name), gbk::fromQString(paper.size), gbk::fromPath(paper.path), "False"});
    m_papers.push_back(paper);
}

void PaperListModel::remove(const core::RowHandle &row)
{
    // A negative position means the model does not hold the row, so nothing is removed.
    const int position = positionOf(row);
    if (position < 0)
        return;
    deleteRow(row);
    // The same position is erased from m_papers, which keeps it in row order.
    m_papers.erase(m_papers.begin() + position);
}

std::optional<mypapers::Paper> PaperListModel::paperAt(const core::RowHandle &row) const
{
    const int position = positionOf(row);
    // Rows below the top level show no paper.
    if (position < 0 || depthOf(row) != 0)
        return std::nullopt;
    return m_papers[std::size_t(position)];
}

CategoryTreeModel::CategoryTreeModel(const QString &caption, QObject *parent)
    : core::GridModel(1, parent)
{
    setColumnCaption(0, gbk::fromQString(caption));
}

void CategoryTreeModel::show(const std::vector<mypapers::Category> &categories)
{
    core::GridUpdate update(*this);
    clear();
    m_shown.clear();
    // An empty handle stands for the root, so top-level categories come first.
    appendUnder({}, categories);
}

void CategoryTreeModel::appendUnder(const core::RowHandle &parent, const std::vector<mypapers::Category> &categories)
{
    for (const mypapers::Category &category : categories) {
        const core::RowHandle row = appendRow({gbk::fromQString(category.name)}, parent);
        m_shown.emplace_back(row, category);
        // The recursion is depth-first, so m_shown lists categories in pre-order, each parent
        // before its children.
        appendUnder(row, category.children);
    }
}

std::optional<mypapers::Category> CategoryTreeModel::categoryAt(const core::RowHandle &row) const
{
    // A handle from before a refill is not held, so it yields none.
    if (!contains(row))
        return std::nullopt;
    const auto shown =
        std::find_if(m_shown.begin(), m_shown.end(), [&row](const auto &entry) { return entry.first == row; });
    if (shown == m_shown.end())
        return std::nullopt;
    return shown->second;
}

} // namespace gui
