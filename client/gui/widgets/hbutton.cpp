/*
 * Gives THButton one picture per state and swaps among them on mouse events. Pictures come either
 * from setters or from indexes into an image list that the button does not own, and states without
 * their own picture show the normal one. showState is the single place that picks the picture,
 * records the state, optionally resizes and repaints.
 */
#include "client/gui/widgets/hbutton.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace gui {

bool hitTestHButton(int width, int height, int x, int y)
{
    // A zero height would make the ratio divide by zero, so such a button counts every point as on
    // it.
    if (height == 0)
        return true;
    const double ratio = double(width) / double(height);
    // Only buttons within 10% of square use the circle; a 36 x 18 caption button has a ratio of 2,
    // so its whole rectangle counts.
    if (ratio <= 0.9 || ratio >= 1.1)
        return true;
    const double dx = x - width / 2.0;
    const double dy = y - height / 2.0;
    // On a 30 x 30 button, the corner point (2, 2) is about 18.4 pixels from the centre (15, 15),
    // past the 15-pixel radius, so it misses.
    return std::sqrt(dx * dx + dy * dy) < width / 2.0;
}

THButton::THButton(QWidget *parent)
    : QWidget(parent)
{
    resize(30, 30);
    setAttribute(Qt::WA_Hover);
    showState(Normal);
}

void THButton::SetEnabled(bool value)
{
    // m_enabled is what enterEvent and leaveEvent check, so a disabled button keeps its disabled
    // picture when the mouse moves over it.
    m_enabled = value;
    showState(value ? Normal : Disabled);
    setEnabled(value);
}

void THButton::setPicNone(const QPixmap &picture)
{
    m_picNone = picture;
}

void THButton::setPicHot(const QPixmap &picture)
{
    m_picHot = picture;
    showState(Normal);
}

void THButton::setPicActive(const QPixmap &picture)
{
    m_picActive = picture;
}

void THButton::setPicDown(const QPixmap &picture)
{
    m_picDown = picture;
}

bool THButton::setIndex(int &current, QPixmap &picture, int index)
{
    if (index == current)
        return false;
    current = index;
    // Without an image list, only the index is recorded and the stored picture stays as it was; an
    // index outside the list clears the picture.
    if (m_imageList)
        picture = index >= 0 && index < m_imageList->size() ? m_imageList->at(index) : QPixmap();
    return true;
}

void THButton::setImageIndexNone(int index)
{
    setIndex(m_indexNone, m_picNone, index);
}

void THButton::setImageIndexHot(int index)
{
    // Only a change of the normal picture is shown at once; the other states' pictures wait until
    // their state is entered.
    if (setIndex(m_indexHot, m_picHot, index))
        showState(Normal);
}

void THButton::setImageIndexActive(int index)
{
    setIndex(m_indexActive, m_picActive, index);
}

void THButton::setImageIndexDown(int index)
{
    setIndex(m_indexDown, m_picDown, index);
}

bool THButton::HitTest(int x, int y) const
{
    return hitTestHButton(width(), height(), x, y);
}

void THButton::showState(State state)
{
    // A missing disabled, hover or pressed picture falls back to the normal one, so a button with
    // only a normal picture still shows something in every state.
    auto orHot = [this](const QPixmap &picture) -> const QPixmap & { return picture.isNull() ? m_picHot : picture; };
    switch (state) {
    case Disabled:
        m_shown = orHot(m_picNone);
        break;
    case Normal:
        m_shown = m_picHot;
        break;
    case Hover:
        m_shown = orHot(m_picActive);
        break;
    case Pressed:
        m_shown = orHot(m_picDown);
        break;
    }
    m_state = state;
    // With auto size on, the button takes the size of each picture it shows, so differently sized
    // state pictures resize it as the state changes.
    if (m_autoSize && !m_shown.isNull())
        resize(m_shown.deviceIndependentSize().toSize());
    update();
}

void THButton::paintEvent(QPaintEvent *)
{
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), m_shown);
}

void THButton::enterEvent(QEnterEvent *)
{
    if (m_enabled)
        showState(Hover);
}

void THButton::leaveEvent(QEvent *)
{
    if (m_enabled)
        showState(Normal);
}

void THButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Pressed is shown only when the press lands inside the hit area; mouseDown is emitted for
    // every button and every position.
    if (event->button() == Qt::LeftButton && HitTest(at.x(), at.y()))
        showState(Pressed);
    emit mouseDown(event->button(), at);
}

void THButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && HitTest(at.x(), at.y()))
        showState(Normal);
    emit mouseUp(event->button(), at);
    // Clicked depends on where the left button is released, anywhere in the rectangle, and not on
    // the hit test or on where the press happened.
    if (event->button() == Qt::LeftButton && rect().contains(at))
        emit clicked();
}

} // namespace gui
