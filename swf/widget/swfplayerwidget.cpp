#include "swf/widget/swfplayerwidget.h"

#include "common/workers.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

namespace swf {

namespace {

constexpr int WheelStep = 120; // one notch of an ordinary mouse wheel
constexpr double ScrollPerNotch = 80;

} // namespace

PlayerWidget::PlayerWidget(QWidget *parent, QString textCacheFolder)
    : QWidget(parent)
    , m_textCacheFolder(std::move(textCacheFolder))
{
    setFocusPolicy(Qt::StrongFocus);
    // The owner opens its own menu on right-button presses; none comes from here.
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(&m_timer, &QTimer::timeout, this, &PlayerWidget::onTick);

    m_findBar = new QWidget(this);
    m_findBar->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(m_findBar);
    layout->setContentsMargins(6, 4, 6, 4);
    m_findEdit = new QLineEdit(m_findBar);
    m_findLabel = new QLabel(m_findBar);
    m_findEdit->setPlaceholderText(QStringLiteral("查找试卷中的文字（回车：下一处，Shift+回车：上一处，Esc：关闭）"));
    layout->addWidget(m_findEdit, 1);
    layout->addWidget(m_findLabel);
    m_findEdit->installEventFilter(this);
    connect(m_findEdit, &QLineEdit::textEdited, this, &PlayerWidget::find);
    m_findBar->hide();
}

PlayerWidget::~PlayerWidget() = default;

bool PlayerWidget::setMovie(const QString &path)
{
    m_timer.stop();
    m_renderer.reset();
    m_textReader.reset();
    m_movie.reset();
    m_playback.reset();
    m_path = path;
    m_error.clear();
    m_scroll = 0;
    m_scrollX = 0;
    m_pageTexts.clear();
    m_codesOnly.clear();
    m_readingFrame.reset();
    m_partlyRead.clear();
    m_matches.clear();
    m_currentMatch = -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
    } else {
        try {
            const QByteArray bytes = file.readAll();
            m_movie = std::make_shared<Movie>(Movie::parse(bytes));
            m_movie->setPictureBudget(m_pictureBudget);
            m_renderer = std::make_unique<Renderer>(*m_movie);
            m_playback = Playback::of(*m_movie);
            m_textReader = std::make_shared<recognition::TextReader>(
                m_movie, recognition::movieKey(bytes), m_textCacheFolder, m_recognitionBudget);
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
    if (!m_findText.isEmpty()) {
        m_matches = matchesOn(m_playback->frame());
        m_currentMatch = m_matches.empty() ? -1 : 0;
        readInBackground(m_playback->frame());
        updateFindLabel();
    }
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

void PlayerWidget::setZoom(Zoom zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    m_scroll = 0;
    m_scrollX = 0;
    update();
    emit zoomChanged(zoom);
}

void PlayerWidget::setPageIndicatorShown(bool shown)
{
    m_pageIndicatorShown = shown;
    update();
}

// The page is drawn below the find bar while it is open, so that the bar hides none of it.
int PlayerWidget::pageTop() const
{
    return m_findBar->isVisibleTo(this) ? m_findBar->height() : 0;
}

QSize PlayerWidget::viewSize() const
{
    return QSize(width(), height() - pageTop());
}

// Pixels of the view to a twip of the stage.
double PlayerWidget::viewScale() const
{
    const Rect &stage = m_movie->header().stage;
    switch (m_zoom) {
    case Zoom::FitWidth:
        return width() / double(std::max(1, stage.width()));
    case Zoom::ActualSize:
        return 1 / TwipsPerPixel;
    case Zoom::FitPage:
        break;
    }
    return showAllTransform(stage, QSizeF(viewSize())).m11();
}

QSizeF PlayerWidget::pageSizeInView() const
{
    const Rect &stage = m_movie->header().stage;
    return QSizeF(std::max(1, stage.width()), std::max(1, stage.height())) * viewScale();
}

double PlayerWidget::scrollLimit() const
{
    return m_zoom == Zoom::FitPage ? 0.0 : std::max(0.0, pageSizeInView().height() - viewSize().height());
}

double PlayerWidget::sideScrollLimit() const
{
    return std::max(0.0, pageSizeInView().width() - width());
}

// A page smaller than the view stands in its middle; a larger one is scrolled through.
QTransform PlayerWidget::stageTransform() const
{
    const Rect &stage = m_movie->header().stage;
    const int top = pageTop();
    if (m_zoom == Zoom::FitPage)
        return showAllTransform(stage, QSizeF(viewSize())) * QTransform::fromTranslate(0, top);
    const double scale = viewScale();
    const QSizeF page = pageSizeInView();
    const double left = page.width() <= width() ? (width() - page.width()) / 2 : -m_scrollX;
    const double upper = page.height() <= viewSize().height() ? (viewSize().height() - page.height()) / 2 : -m_scroll;
    return QTransform(scale, 0, 0, scale, left - stage.xMin * scale, top + upper - stage.yMin * scale);
}

void PlayerWidget::scrollBy(double pixels)
{
    m_scroll = std::clamp(m_scroll + pixels, 0.0, scrollLimit());
    update();
}

void PlayerWidget::scrollSidewaysBy(double pixels)
{
    m_scrollX = std::clamp(m_scrollX + pixels, 0.0, sideScrollLimit());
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
    paintMatches(painter);
    paintPageIndicator(painter);
}

void PlayerWidget::paintMatches(QPainter &painter)
{
    painter.save();
    painter.setTransform(stageTransform());
    painter.setPen(Qt::NoPen);
    for (size_t i = 0; i < m_matches.size(); ++i)
        painter.fillRect(m_matches[i], int(i) == m_currentMatch ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 90));
    painter.restore();
}

const std::vector<TextLine> &PlayerWidget::pageText(int frame)
{
    auto it = m_pageTexts.find(frame);
    if (it != m_pageTexts.end())
        return it->second;
    if (std::optional<recognition::PageText> known = m_textReader->knownText(frame))
        return m_pageTexts.emplace(frame, std::move(known->lines)).first->second;
    m_codesOnly.insert(frame);
    return m_pageTexts.emplace(frame, frameText(*m_movie, frame)).first->second;
}

// Recognition reads one page at a time, the page shown, on a worker thread; the GUI thread
// never waits for it.
void PlayerWidget::readInBackground(int frame)
{
    if (m_readingFrame || !m_codesOnly.contains(frame))
        return;
    m_readingFrame = frame;
    QPointer<PlayerWidget> self(this);
    std::shared_ptr<recognition::TextReader> reader = m_textReader;
    workers::Start([self, reader, frame](const workers::StopFlag &stop) {
        const recognition::PageText text = reader->read(frame, &stop);
        workers::handOff([&] {
            if (self)
                self->pageRead(reader.get(), frame, text);
        });
    });
}

void PlayerWidget::pageRead(const recognition::TextReader *reader, int frame, const recognition::PageText &text)
{
    if (reader != m_textReader.get())
        return; // read for a movie no longer shown
    m_readingFrame.reset();
    m_codesOnly.erase(frame);
    m_pageTexts[frame] = text.lines;
    if (!text.complete)
        m_partlyRead[frame] = text.note;
    if (m_findText.isEmpty())
        return;
    const int current = m_playback->frame();
    if (frame == current) {
        m_matches = matchesOn(frame);
        if (m_currentMatch < 0 && !m_matches.empty())
            showMatch(frame, 0);
        m_currentMatch = std::min(m_currentMatch, int(m_matches.size()) - 1);
    }
    readInBackground(current);
    updateFindLabel();
    update();
}

std::vector<QRectF> PlayerWidget::matchesOn(int frame)
{
    if (m_findText.isEmpty() || !m_movie)
        return {};
    return swf::findText(pageText(frame), m_findText);
}

void PlayerWidget::openFindBar()
{
    m_findBar->setGeometry(0, 0, width(), m_findBar->sizeHint().height());
    m_findBar->show();
    m_findBar->raise();
    m_findEdit->setFocus();
    m_findEdit->selectAll();
    update();
}

void PlayerWidget::closeFindBar()
{
    m_findBar->hide();
    m_findText.clear();
    m_matches.clear();
    m_currentMatch = -1;
    setFocus();
    update();
}

bool PlayerWidget::findBarOpen() const
{
    return m_findBar->isVisible();
}

void PlayerWidget::find(const QString &text)
{
    m_findText = text;
    if (m_findEdit->text() != text)
        m_findEdit->setText(text);
    m_matches.clear();
    m_currentMatch = -1;
    if (m_playback && !text.isEmpty()) {
        // This page first, then the pages after it, coming round to the ones before.
        const int count = m_playback->frameCount();
        for (int step = 0; step < count; ++step) {
            int frame = (m_playback->frame() + step) % count;
            if (!matchesOn(frame).empty()) {
                showMatch(frame, 0);
                return;
            }
        }
        readInBackground(m_playback->frame());
    }
    updateFindLabel();
    update();
}

void PlayerWidget::showMatch(int frame, int index)
{
    if (frame != m_playback->frame())
        goToPage(frame + 1);
    m_matches = matchesOn(frame);
    m_currentMatch = index < 0 ? int(m_matches.size()) - 1 : index;
    readInBackground(frame);
    if (m_zoom != Zoom::FitPage && m_currentMatch >= 0) {
        // The match is scrolled into the middle of the view.
        const QPointF at = stageTransform().mapRect(m_matches[size_t(m_currentMatch)]).center();
        scrollBy(at.y() - height() / 2.0);
        scrollSidewaysBy(at.x() - width() / 2.0);
    }
    updateFindLabel();
    update();
}

void PlayerWidget::stepMatch(int direction)
{
    if (!m_playback || m_findText.isEmpty())
        return;
    int next = m_currentMatch + direction;
    if (m_currentMatch >= 0 && next >= 0 && next < int(m_matches.size())) {
        showMatch(m_playback->frame(), next);
        return;
    }
    const int count = m_playback->frameCount();
    for (int step = 1; step <= count; ++step) {
        int frame = ((m_playback->frame() + direction * step) % count + count) % count;
        if (!matchesOn(frame).empty()) {
            showMatch(frame, direction > 0 ? 0 : -1);
            return;
        }
    }
}

QRectF PlayerWidget::currentMatchRect() const
{
    if (m_currentMatch < 0 || !m_movie)
        return {};
    return stageTransform().mapRect(m_matches[size_t(m_currentMatch)]);
}

void PlayerWidget::updateFindLabel()
{
    QString text = m_findText.isEmpty() ? QString()
        : m_matches.empty()             ? QStringLiteral("未找到")
                                        : QStringLiteral("%1 / %2").arg(m_currentMatch + 1).arg(m_matches.size());
    const bool shown = !m_findText.isEmpty();
    const auto partly = shown ? m_partlyRead.find(m_playback->frame()) : m_partlyRead.end();
    if (shown && m_readingFrame && *m_readingFrame == m_playback->frame())
        text = m_matches.empty() ? QStringLiteral("正在识别本页文字…") : text + QStringLiteral("（正在识别本页文字…）");
    else if (partly != m_partlyRead.end())
        text += QStringLiteral("（本页文字未能全部识别）"); // the tool tip says why
    m_findLabel->setToolTip(partly != m_partlyRead.end() ? partly->second : QString());
    m_findLabel->setText(text);
}

bool PlayerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_findEdit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            closeFindBar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerWidget::paintPageIndicator(QPainter &painter)
{
    if (!m_pageIndicatorShown || pageCount() < 2)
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
    m_findBar->setGeometry(0, 0, width(), m_findBar->sizeHint().height());
    if (m_movie) {
        scrollBy(0);
        scrollSidewaysBy(0);
    }
}

void PlayerWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        openFindBar();
        return;
    }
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
    // A page wider than the view scrolls sideways with a sideways wheel, or with Shift.
    const bool sideways = event->angleDelta().x() != 0 || event->modifiers() & Qt::ShiftModifier;
    if (sideways) {
        const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        scrollSidewaysBy(-delta * ScrollPerNotch / WheelStep);
        event->accept();
        return;
    }
    m_wheelRest += event->angleDelta().y();
    while (std::abs(m_wheelRest) >= WheelStep) {
        bool down = m_wheelRest < 0;
        m_wheelRest += down ? WheelStep : -WheelStep;
        const double limit = scrollLimit();
        // A page taller than the view is scrolled through, and turned at either end.
        if (down ? m_scroll < limit : m_scroll > 0) {
            scrollBy(down ? ScrollPerNotch : -ScrollPerNotch);
            continue;
        }
        if (down) {
            nextPage();
        } else {
            int before = page();
            previousPage();
            if (page() != before)
                scrollBy(scrollLimit());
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
