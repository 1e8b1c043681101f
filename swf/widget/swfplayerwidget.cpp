#include "swfplayerwidget.h"

#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

namespace swf {

namespace {

constexpr int WheelStep = 120; // one notch of an ordinary mouse wheel
constexpr double ScrollPerNotch = 80;

} // namespace

PlayerWidget::PlayerWidget(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The owner opens its own menu on right-button presses; none comes from here.
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(&m_timer, &QTimer::timeout, this, &PlayerWidget::onTick);
}

PlayerWidget::~PlayerWidget() = default;

bool PlayerWidget::setMovie(const QString &path)
{
    m_timer.stop();
    m_renderer.reset();
    m_movie.reset();
    m_playback.reset();
    m_path = path;
    m_error.clear();
    m_scroll = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
    } else {
        try {
            m_movie = std::make_unique<Movie>(Movie::parse(file.readAll()));
            m_movie->setPictureBudget(m_pictureBudget);
            m_renderer = std::make_unique<Renderer>(*m_movie);
            m_playback = Playback::of(*m_movie);
        } catch (const ParseError &e) {
            m_error = QString::fromStdString(e.what());
        }
    }
    update();
    emit pageChanged(page(), pageCount());
    return m_movie != nullptr;
}

void PlayerWidget::play()
{
    if (!m_playback)
        return;
    m_playback->play();
    double rate = m_movie->header().frameRate;
    m_timer.start(rate > 0 ? std::max(1, int(1000 / rate)) : 1000);
}

void PlayerWidget::setPictureBudget(size_t bytes)
{
    m_pictureBudget = bytes;
    if (m_movie)
        m_movie->setPictureBudget(bytes);
}

int PlayerWidget::page() const
{
    return m_playback && m_playback->frameCount() ? m_playback->frame() + 1 : 0;
}

int PlayerWidget::pageCount() const
{
    return m_playback ? m_playback->frameCount() : 0;
}

void PlayerWidget::nextPage()
{
    goToPage(page() + 1);
}

void PlayerWidget::previousPage()
{
    goToPage(page() - 1);
}

void PlayerWidget::goToPage(int number)
{
    if (!m_playback)
        return;
    m_timer.stop();
    int before = m_playback->frame();
    m_playback->goTo(number - 1);
    if (m_playback->frame() != before)
        frameChanged();
}

void PlayerWidget::frameChanged()
{
    m_scroll = 0;
    update();
    emit pageChanged(page(), pageCount());
}

void PlayerWidget::onTick()
{
    int before = m_playback->frame();
    m_playback->tick();
    if (!m_playback->playing())
        m_timer.stop();
    if (m_playback->frame() != before)
        frameChanged();
}

void PlayerWidget::setZoomToWidth(bool on)
{
    m_zoomToWidth = on;
    m_scroll = 0;
    update();
}

QTransform PlayerWidget::stageTransform() const
{
    const Rect &stage = m_movie->header().stage;
    if (!m_zoomToWidth)
        return showAllTransform(stage, QSizeF(size()));
    double scale = width() / double(std::max(1, stage.width()));
    return QTransform(scale, 0, 0, scale, -stage.xMin * scale, -stage.yMin * scale - m_scroll);
}

double PlayerWidget::pageHeightInView() const
{
    const Rect &stage = m_movie->header().stage;
    return stage.height() * width() / double(std::max(1, stage.width()));
}

void PlayerWidget::scrollBy(double pixels)
{
    double limit = std::max(0.0, pageHeightInView() - height());
    m_scroll = std::clamp(m_scroll + pixels, 0.0, limit);
    update();
}

void PlayerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_movie) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.fillRect(rect(), toQColor(m_movie->background()));
    m_renderer->paint(painter, m_playback->frame(), stageTransform());
    paintPageIndicator(painter);
}

void PlayerWidget::paintPageIndicator(QPainter &painter)
{
    if (pageCount() < 2)
        return;
    const QString text = QStringLiteral("%1 / %2").arg(page()).arg(pageCount());
    QFontMetrics metrics(font());
    QRect box(0, 0, metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
    box.moveBottomRight(rect().bottomRight() - QPoint(8, 8));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

void PlayerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_movie)
        scrollBy(0);
}

void PlayerWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
        nextPage();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
        previousPage();
        break;
    case Qt::Key_Home:
        goToPage(1);
        break;
    case Qt::Key_End:
        goToPage(pageCount());
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PlayerWidget::wheelEvent(QWheelEvent *event)
{
    if (!m_movie)
        return;
    m_wheelRest += event->angleDelta().y();
    while (std::abs(m_wheelRest) >= WheelStep) {
        bool down = m_wheelRest < 0;
        m_wheelRest += down ? WheelStep : -WheelStep;
        double limit = std::max(0.0, pageHeightInView() - height());
        // In width mode the wheel scrolls through the page and turns it at either end.
        if (m_zoomToWidth && (down ? m_scroll < limit : m_scroll > 0)) {
            scrollBy(down ? ScrollPerNotch : -ScrollPerNotch);
            continue;
        }
        if (down) {
            nextPage();
        } else {
            int before = page();
            previousPage();
            if (m_zoomToWidth && page() != before)
                scrollBy(limit);
        }
    }
    event->accept();
}

void PlayerWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

} // namespace swf
