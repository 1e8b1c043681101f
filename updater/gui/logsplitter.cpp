/*
 * Turns the handles of a vertical splitter into toggles. Each handle LogSplitter creates reports a
 * left click through handleClicked and ignores dragging, so only the window's code sets the pane
 * sizes.
 */
#include "updater/gui/logsplitter.h"

#include <QMouseEvent>

namespace updater {

namespace {

class ToggleHandle : public QSplitterHandle {
public:
    ToggleHandle(Qt::Orientation orientation, LogSplitter *splitter)
        : QSplitterHandle(orientation, splitter)
        , m_splitter(splitter)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only the left button emits; other buttons are swallowed without effect.
        if (event->button() == Qt::LeftButton)
            emit m_splitter->handleClicked();
    }
    // Empty overrides stop the base handle from moving the split when dragged.
    void mouseMoveEvent(QMouseEvent *) override { }
    void mouseReleaseEvent(QMouseEvent *) override { }

private:
    LogSplitter *m_splitter;
};

} // namespace

LogSplitter::LogSplitter(QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
{
    setHandleWidth(6);
    setChildrenCollapsible(true);
}

QSplitterHandle *LogSplitter::createHandle()
{
    return new ToggleHandle(orientation(), this);
}

} // namespace updater
