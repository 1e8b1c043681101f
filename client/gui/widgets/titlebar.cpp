/*
 * Paints the title-bar artwork stretched to the widget's size and puts the title label at its
 * left. A left-button press hands the whole window to the system's move. A left double click is
 * passed on as doubleClicked for the window to act on.
 */
#include "client/gui/widgets/titlebar.h"

#include "client/gui/theme/artwork.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace gui {

void DragWindow(QWidget *window)
{
    // startSystemMove needs the native window, so a window without one, like a maximised one, is
    // left alone.
    if (window->isMaximized() || !window->windowHandle())
        return;
    window->windowHandle()->startSystemMove();
}

TitleBar::TitleBar(const QString &title, int height, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
{
    setFixedHeight(height);
    m_title->setObjectName("titleLabel");
    // The label lets mouse events through, so pressing on the title text also drags.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred vertically: a height of 30 with a label hint of 16 puts it at y 7.
    m_title->move(8, (height - m_title->sizeHint().height()) / 2);
}

void TitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), art::titleBar(size()));
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        DragWindow(window());
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace gui
