/*
 * Builds the shared frame of the small dialogs from child widgets: a TitleBar across the top,
 * caption THButtons at its right end, and a body widget inset by the frame edges. The frame edges
 * are not widgets: paintEvent draws them into the gap the body leaves at the left, right and
 * bottom. showEvent centres the dialog on its parent's window each time it is shown.
 */
#include "client/gui/widgets/framelessdialog.h"

#include "client/gui/theme/artwork.h"
#include "client/gui/widgets/hbutton.h"
#include "client/gui/widgets/titlebar.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

namespace gui {

namespace {
constexpr int kEdge = 5;

void setCaptionPictures(THButton *button, art::CaptionKind kind)
{
    // Normal goes through setPicHot, which shows it at once and, with the button's auto size on,
    // resizes the button to the picture; the other states only store theirs.
    button->setPicHot(art::captionButton(kind, THButton::Normal));
    button->setPicActive(art::captionButton(kind, THButton::Hover));
    button->setPicDown(art::captionButton(kind, THButton::Pressed));
    button->setPicNone(art::captionButton(kind, THButton::Disabled));
}
} // namespace

void centreOn(QWidget *window, const QWidget *over)
{
    // Falls back to the primary screen's free area when there is no window to centre over or it is
    // hidden.
    const QRect area =
        over && over->isVisible() ? over->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
    // For a 400 x 300 window over an area centred at (960, 540), the rect centre is (199, 149), so
    // the window moves to (761, 391).
    window->move(area.center() - window->rect().center());
}

FramelessDialog::FramelessDialog(
    const QString &caption, const QString &title, QSize size, int titleHeight, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , m_titleBar(new TitleBar(title, titleHeight, this))
    , m_close(new THButton(this))
    , m_body(new QWidget(this))
{
    setWindowTitle(caption);
    setFixedSize(size);
    // Closing only hides the dialog, so its owner can show it again or read it after it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_titleBar->setGeometry(0, 0, size.width(), titleHeight);
    setCaptionPictures(m_close, art::CaptionKind::Close);
    // This must follow setCaptionPictures, because the button takes its size from the picture.
    // With a 400-pixel-wide dialog, a 30-pixel title and a 36 x 18 picture, the button lands at
    // (359, 6).
    m_close->move(size.width() - m_close->width() - kEdge, (titleHeight - m_close->height()) / 2);
    connect(m_close, &THButton::clicked, this, &QDialog::reject);
    // For 400 x 300 with a 30-pixel title, the body sits at (5, 30) and is 390 x 265, leaving 5
    // pixels on the left, right and bottom for the drawn edges.
    m_body->setGeometry(kEdge, titleHeight, size.width() - 2 * kEdge, size.height() - titleHeight - kEdge);
}

THButton *FramelessDialog::addMinimiseButton()
{
    auto *button = new THButton(this);
    setCaptionPictures(button, art::CaptionKind::Minimise);
    // The button sits directly left of the close button at the same height; with a 36-pixel close
    // button at x 359, it goes to x 323.
    button->move(m_close->x() - button->width(), m_close->y());
    return button;
}

void FramelessDialog::showEvent(QShowEvent *event)
{
    // This runs on every show, so a dialog that is hidden and shown again is centred again over
    // the parent's top-level window.
    centreOn(this, parentWidget() ? parentWidget()->window() : nullptr);
    QDialog::showEvent(event);
}

void FramelessDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int titleHeight = m_titleBar->height();
    // The side edges start below the title bar and reach the bottom of the dialog.
    const QSize side(kEdge, height() - titleHeight);
    painter.drawPixmap(0, titleHeight, art::frameEdge(side));
    painter.drawPixmap(width() - kEdge, titleHeight, art::frameEdge(side));
    // The bottom edge spans the full width and is drawn last, so it covers the lower 5 pixels of
    // both side edges.
    painter.drawPixmap(0, height() - kEdge, art::frameEdge(QSize(width(), kEdge)));
}

} // namespace gui
