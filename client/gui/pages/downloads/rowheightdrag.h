// Lets the user change the height of a row of a grid's tree view by dragging the row's bottom
// edge; the height goes to whoever owns the row, who shows it in the grid.
#pragma once

#include "client/core/gridmodel.h"

#include <QObject>

#include <QPersistentModelIndex>
#include <QPoint>
#include <cstdint>
#include <functional>

class QTreeView;

namespace gui {

class RowHeightDrag : public QObject {
public:
    using SetHeight = std::function<void(const core::RowHandle &row, std::uint32_t height)>;
    // The view must show the grid itself (no proxy) and not ask for uniform row heights.
    RowHeightDrag(QTreeView *view, core::GridModel &grid, SetHeight setHeight);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The row whose bottom edge lies within reach of the point, if any.
    QModelIndex edgeRowAt(QPoint at) const;
    bool drag(QPoint at);

    QTreeView *m_view;
    core::GridModel &m_grid;
    SetHeight m_setHeight;
    QPersistentModelIndex m_dragged; // the row being resized, while the button is held
    int m_top = 0; // its top edge when the drag began
};

} // namespace gui
