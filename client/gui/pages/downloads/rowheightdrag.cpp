#include "client/gui/pages/downloads/rowheightdrag.h"

#include <QMouseEvent>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>

namespace gui {

namespace {

constexpr int kGrip = 3; // pixels either side of an edge that take hold of it
constexpr int kMinHeight = 8; // a row never shrinks out of sight

} // namespace

RowHeightDrag::RowHeightDrag(QTreeView *view, core::GridModel &grid, SetHeight setHeight)
    : QObject(view)
    , m_view(view)
    , m_grid(grid)
    , m_setHeight(std::move(setHeight))
{
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

QModelIndex RowHeightDrag::edgeRowAt(QPoint at) const
{
    const QModelIndex above = m_view->indexAt(at - QPoint(0, kGrip));
    if (!above.isValid())
        return {};
    return std::abs(at.y() - m_view->visualRect(above).bottom()) <= kGrip ? above : QModelIndex();
}

bool RowHeightDrag::drag(QPoint at)
{
    const std::uint32_t height = std::uint32_t(std::max(kMinHeight, at.y() - m_top + 1)); // the edge follows
    m_setHeight(m_grid.rowOf(m_dragged), height);
    return true;
}

// Presses, moves and double clicks on an edge belong to the drag, not to the row's selection or
// its double-click command.
bool RowHeightDrag::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress
        && event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    if (m_dragged.isValid()) {
        if (event->type() == QEvent::MouseButtonRelease)
            m_dragged = QPersistentModelIndex();
        return event->type() == QEvent::MouseMove ? drag(at) : true;
    }
    const QModelIndex edge = edgeRowAt(at);
    if (event->type() == QEvent::MouseMove) {
        m_view->viewport()->setCursor(edge.isValid() ? Qt::SplitVCursor : Qt::ArrowCursor);
        return false;
    }
    if (!edge.isValid() || mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        m_dragged = edge.siblingAtColumn(0);
        m_top = m_view->visualRect(edge).top();
    }
    return true;
}

} // namespace gui
