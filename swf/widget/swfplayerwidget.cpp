/*
 * Draws a Document's movie through a Renderer and turns a person's input into calls on that
 * Document. stageTransform maps stage twips to widget pixels from the zoom, the find bar's height
 * and the two scroll offsets. Every painter and every mouse point goes through it, and stagePoint
 * inverts it. The Document holds the page, the find results and the selection, and this widget
 * repaints when it signals. Picking lasts while m_offer is set: moves ask the offer for a box or
 * grow a dragged one, and the release picks and ends picking.
 */
#include "swf/widget/swfplayerwidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

namespace swf {

namespace {

constexpr int WheelStep = 120; // one notch of an ordinary mouse wheel
// Pixels scrolled for each full notch; a sideways delta of 120 scrolls by -80 pixels, and 60 by
// -40.
constexpr double ScrollPerNotch = 80;

} // namespace

PlayerWidget::PlayerWidget(QWidget *parent)
    : QWidget(parent)
{
    // Strong focus lets a click or Tab give this widget the keys that keyPressEvent turns into
    // page turns and shortcuts.
    setFocusPolicy(Qt::StrongFocus);
    // The owner opens its own menu on right-button presses; none comes from here.
    setContextMenuPolicy(Qt::PreventContextMenu);

    // The bar is a child laid over the top of the page; openFindBar and resizeEvent size it, and
    // it stays hidden until opened. Filling its background keeps the page from showing through it.
    m_findBar = new QWidget(this);
    m_findBar->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(m_findBar);
    layout->setContentsMargins(6, 4, 6, 4);
    m_findEdit = new QLineEdit(m_findBar);
    m_findLabel = new QLabel(m_findBar);
    m_findEdit->setPlaceholderText(QStringLiteral("查找试卷中的文字（回车：下一处，Shift+回车：上一处，Esc：关闭）"));
    layout->addWidget(m_findEdit, 1);
    layout->addWidget(m_findLabel);
    // The filter sees Enter and Escape in the edit before QLineEdit does; see eventFilter.
    m_findEdit->installEventFilter(this);
    // textEdited fires for typing but not for setText, so find() can put text into the edit
    // without calling itself again.
    connect(m_findEdit, &QLineEdit::textEdited, this, &PlayerWidget::find);
    m_findBar->hide();
}

PlayerWidget::~PlayerWidget() = default;

void PlayerWidget::setDocument(Document *document)
{
    // Cuts every connection from the old document to this widget, so its page, find and selection
    // signals no longer repaint a view of another document.
    if (m_document)
        m_document->disconnect(this);
    m_document = document;
    // Without a loaded movie the renderer stays null, which every other method takes as nothing
    // shown.
    m_renderer.reset();
    // The offer and any picked box belong to the old document.
    stopPicking();
    m_scroll = 0;
    m_scrollX = 0;
    if (document) {
        connect(document, &Document::pageChanged, this, &PlayerWidget::documentPageChanged);
        connect(document, &Document::findChanged, this, [this] {
            updateFindLabel();
            update();
        });
        connect(document, &Document::matchShown, this, &PlayerWidget::bringMatchIntoSight);
        connect(document, &Document::selectionChanged, this, qOverload<>(&QWidget::update));
        // On deletion the widget goes blank exactly as for a null document, dropping the renderer
        // and the scroll offsets.
        connect(document, &QObject::destroyed, this, [this] { setDocument(nullptr); });
        if (document->loaded())
            m_renderer = std::make_unique<Renderer>(*document->movie());
    }
    updateFindLabel();
    update();
    // Emitted even when nothing changed, so the owner sees 0 / 0 for a null document.
    emit pageChanged(page(), pageCount());
}

const Movie *PlayerWidget::shownMovie() const
{
    // A renderer exists only after a loaded document was set, so m_document is dereferenced only
    // then.
    return m_renderer ? m_document->movie().get() : nullptr;
}

int PlayerWidget::page() const
{
    return m_document ? m_document->page() : 0;
}

int PlayerWidget::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

void PlayerWidget::nextPage()
{
    if (m_document)
        m_document->nextPage();
}

void PlayerWidget::previousPage()
{
    if (m_document)
        m_document->previousPage();
}

void PlayerWidget::goToPage(int number)
{
    if (m_document)
        m_document->goToPage(number);
}

void PlayerWidget::documentPageChanged(int page, int pageCount)
{
    // A new page opens at its top, and the box offered on the old page is dropped.
    m_scroll = 0;
    m_offered.reset();
    update();
    emit pageChanged(page, pageCount);
}

void PlayerWidget::setZoom(Zoom zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    // Offsets are pixels at the old scale, so both go back to 0 when the zoom changes.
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
    // Needs a shown movie, so only call this while m_renderer is set. With FitWidth, a stage 12000
    // twips wide in a 600-pixel view gives 0.05 pixels a twip; max(1, …) keeps a zero-width stage
    // from dividing by zero.
    const Rect &stage = shownMovie()->header().stage;
    switch (m_zoom) {
    case Zoom::FitWidth:
        return width() / double(std::max(1, stage.width()));
    case Zoom::ActualSize:
        return 1 / TwipsPerPixel;
    case Zoom::FitPage:
        break;
    }
    // FitPage takes its scale from the show-all fit of the stage into the view below the find bar.
    return showAllTransform(stage, QSizeF(viewSize())).m11();
}

QSizeF PlayerWidget::pageSizeInView() const
{
    const Rect &stage = shownMovie()->header().stage;
    return QSizeF(std::max(1, stage.width()), std::max(1, stage.height())) * viewScale();
}

double PlayerWidget::scrollLimit() const
{
    // FitPage never scrolls down; otherwise a page 1500 pixels tall in a 900-pixel view gives a
    // limit of 600.
    return m_zoom == Zoom::FitPage ? 0.0 : std::max(0.0, pageSizeInView().height() - viewSize().height());
}

double PlayerWidget::sideScrollLimit() const
{
    return std::max(0.0, pageSizeInView().width() - width());
}

// A page smaller than the view stands in its middle; a larger one is scrolled through.
QTransform PlayerWidget::stageTransform() const
{
    const Rect &stage = shownMovie()->header().stage;
    const int top = pageTop();
    if (m_zoom == Zoom::FitPage)
        return showAllTransform(stage, QSizeF(viewSize())) * QTransform::fromTranslate(0, top);
    const double scale = viewScale();
    const QSizeF page = pageSizeInView();
    // A page 500 pixels wide in a 600-pixel view stands at 50; one 900 wide stands at -m_scrollX.
    const double left = page.width() <= width() ? (width() - page.width()) / 2 : -m_scrollX;
    const double upper = page.height() <= viewSize().height() ? (viewSize().height() - page.height()) / 2 : -m_scroll;
    // Subtracting the stage's minimum corner times the scale puts that corner, not twip 0, at the
    // page's corner.
    return QTransform(scale, 0, 0, scale, left - stage.xMin * scale, top + upper - stage.yMin * scale);
}

void PlayerWidget::scrollBy(double pixels)
{
    // Keeps m_scroll within 0 and scrollLimit(), which is never negative; scrollBy(0) only
    // re-clamps.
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
    // Without a loaded movie only the window colour is drawn.
    if (!m_renderer) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.fillRect(rect(), toQColor(shownMovie()->background()));
    // Layers are drawn in this order, each over the last: movie, matches, selection, picking box,
    // shown box, page indicator.
    m_renderer->paint(painter, m_document->frame(), stageTransform());
    paintMatches(painter);
    paintSelection(painter);
    paintPicking(painter);
    paintShownBox(painter);
    paintPageIndicator(painter);
}

void PlayerWidget::showBox(int frame, const QRectF &box)
{
    // Cleared first, so an empty box or no document leaves no frame drawn.
    m_shownBox.reset();
    if (!m_document || box.isEmpty()) {
        update();
        return;
    }
    m_shownBox = std::pair(frame, box);
    // The frame is 0-based and goToPage is 1-based. Scrolling comes after the turn, because
    // documentPageChanged sets m_scroll back to 0.
    m_document->goToPage(frame + 1);
    if (m_zoom != Zoom::FitPage && m_renderer) {
        const QRectF shown = shownBoxRect();
        // Puts the box's top an eighth of the way down: a top at 700 in an 800-pixel view scrolls
        // by 600, then clamps.
        scrollBy(shown.top() - height() / 8.0);
        scrollSidewaysBy(shown.center().x() - width() / 2.0);
    }
    update();
}

QRectF PlayerWidget::shownBoxRect() const
{
    // Empty unless the document shows the box's frame, so the frame vanishes on other pages and
    // returns on its own.
    if (!m_renderer || !m_shownBox || m_shownBox->first != m_document->frame())
        return {};
    return stageTransform().mapRect(m_shownBox->second);
}

void PlayerWidget::paintShownBox(QPainter &painter)
{
    const QRectF shown = shownBoxRect();
    if (shown.isEmpty())
        return;
    painter.save();
    painter.setPen(QPen(QColor(78, 161, 255), 2));
    painter.setBrush(Qt::NoBrush);
    // Drawn 3 pixels outside the box so the outline covers none of it.
    painter.drawRect(shown.adjusted(-3, -3, 3, 3));
    painter.restore();
}

void PlayerWidget::paintMatches(QPainter &painter)
{
    painter.save();
    // The painter works in stage twips here, so the match boxes are filled as they are. The
    // current match is orange and the rest yellow.
    painter.setTransform(stageTransform());
    painter.setPen(Qt::NoPen);
    const std::vector<QRectF> &matches = m_document->matches();
    for (size_t i = 0; i < matches.size(); ++i)
        painter.fillRect(
            matches[i], int(i) == m_document->currentMatch() ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 90));
    painter.restore();
}

void PlayerWidget::openFindBar()
{
    // Sized at each opening, because pageTop reads the bar's height to move the page down.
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
    if (m_document)
        m_document->endFind();
    // Focus returns to the page so arrow and page keys work again.
    setFocus();
    update();
}

bool PlayerWidget::findBarOpen() const
{
    // False while the widget itself is hidden, unlike pageTop's isVisibleTo.
    return m_findBar->isVisible();
}

void PlayerWidget::find(const QString &text)
{
    // Skipped when the call came from the edit's own typing, so its cursor stays; a call from
    // outside shows the text in the bar.
    if (m_findEdit->text() != text)
        m_findEdit->setText(text);
    if (m_document)
        m_document->find(text);
}

// Out of the fitted page nothing is hidden; otherwise the match is scrolled into the middle.
void PlayerWidget::bringMatchIntoSight()
{
    if (m_zoom != Zoom::FitPage && m_renderer) {
        // Puts the match's centre in the middle: a centre at y 1200 in an 800-pixel view scrolls
        // by 800, then clamps.
        const QPointF at = currentMatchRect().center();
        scrollBy(at.y() - height() / 2.0);
        scrollSidewaysBy(at.x() - width() / 2.0);
    }
    update();
}

QRectF PlayerWidget::currentMatchRect() const
{
    // currentMatch is below 0 when there is no match; otherwise it indexes matches().
    if (!m_renderer || m_document->currentMatch() < 0)
        return {};
    return stageTransform().mapRect(m_document->matches()[size_t(m_document->currentMatch())]);
}

void PlayerWidget::updateFindLabel()
{
    const QString findText = m_document ? m_document->findText() : QString();
    // With no find text the label and its tool tip are blank.
    if (findText.isEmpty()) {
        m_findLabel->clear();
        m_findLabel->setToolTip({});
        return;
    }
    const size_t matches = m_document->matches().size();
    // A current match index of 2 among 5 reads "3 / 5"; with none, a not-found note stands alone.
    QString text = matches == 0 ? QStringLiteral("未找到")
                                : QStringLiteral("%1 / %2").arg(m_document->currentMatch() + 1).arg(matches);
    const std::optional<QString> partly = m_document->shownPagePartlyRead();
    // While the page is still being read, its note replaces a zero count or follows a count. The
    // partly-read note is added only once reading is over.
    if (m_document->readingShownPage())
        text = matches == 0 ? QStringLiteral("正在识别本页文字…") : text + QStringLiteral("（正在识别本页文字…）");
    else if (partly)
        text += QStringLiteral("（本页文字未能全部识别）"); // the tool tip says why
    if (m_document->shownPageCut())
        text += QStringLiteral("（本页文字过多，只查找前 %1 个字）").arg(MaxPageChars);
    // The tool tip carries the partly-read reason, or is cleared.
    m_findLabel->setToolTip(partly.value_or(QString()));
    m_findLabel->setText(text);
}

bool PlayerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_findEdit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true keeps QLineEdit from seeing the key. Shift+Enter goes back and Enter goes
        // forward; both need a document, but Escape does not.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_document) {
            if (key->modifiers() & Qt::ShiftModifier)
                m_document->findPrevious();
            else
                m_document->findNext();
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
    // Also hidden when there is no document, as pageCount is then 0.
    if (!m_pageIndicatorShown || pageCount() < 2)
        return;
    const QString text = QStringLiteral("%1 / %2").arg(page()).arg(pageCount());
    QFontMetrics metrics(font());
    QRect box(0, 0, metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
    // The box is 8 pixels larger than the text each way, and it stands 8 pixels in from the
    // bottom-right corner.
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
    // The bar follows the new width; the zero scrolls re-clamp both offsets to the new limits.
    m_findBar->setGeometry(0, 0, width(), m_findBar->sizeHint().height());
    if (m_renderer) {
        scrollBy(0);
        scrollSidewaysBy(0);
    }
}

void PlayerWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels picking before any other key handling.
    if (picking() && event->key() == Qt::Key_Escape) {
        stopPicking();
        return;
    }
    // The Find, Copy and SelectAll shortcuts are matched before the switch, so they never reach
    // the page keys.
    if (event->matches(QKeySequence::Find)) {
        openFindBar();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        if (m_document)
            m_document->selectPage();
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
    if (!m_renderer)
        return;
    // A page wider than the view scrolls sideways with a sideways wheel, or with Shift.
    const bool sideways = event->angleDelta().x() != 0 || event->modifiers() & Qt::ShiftModifier;
    if (sideways) {
        // With Shift the vertical delta is used, since a plain wheel has no sideways delta.
        const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        scrollSidewaysBy(-delta * ScrollPerNotch / WheelStep);
        event->accept();
        return;
    }
    // Fine-grained wheels send small deltas; they add up here until a full notch. Three deltas of
    // -40 make one step down on the third, and the rest moves 120 back toward 0 for each step.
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
            // A page turned back shows its bottom, but only if the turn took place.
            if (page() != before)
                scrollBy(scrollLimit());
        }
    }
    event->accept();
}

// A press starts a selection where it is; a press without a drag leaves nothing selected.
void PlayerWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_renderer) {
        // The press point is kept in stage twips. It is taken even while picking, where it anchors
        // the dragged box.
        m_dragFrom = stagePoint(event->position());
        if (!picking())
            m_document->clearSelection();
    }
    // The right button hands its global point to the owner and skips the focus change below.
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void PlayerWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (picking() && m_renderer) {
        const QPointF at = stagePoint(event->position());
        // A move with the left button down after a press grows the dragged box; a plain move, seen
        // through mouse tracking, asks the offer what lies under the pointer.
        if ((event->buttons() & Qt::LeftButton) && m_dragFrom)
            m_dragged = QRectF(*m_dragFrom, at).normalized();
        else
            m_offered = m_offer(m_document->frame(), at);
        update();
        // Returning here keeps picking from ever selecting text.
        return;
    }
    // Text is selected only during a left-button drag that began with a press on a shown page.
    if (!(event->buttons() & Qt::LeftButton) || !m_dragFrom || !m_renderer)
        return QWidget::mouseMoveEvent(event);
    m_document->selectText(*m_dragFrom, stagePoint(event->position()));
}

void PlayerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && picking() && m_renderer)
        pickAt(event->position());
    // Reset on every release, so a later move without a press selects nothing.
    m_dragFrom.reset();
    QWidget::mouseReleaseEvent(event);
}

void PlayerWidget::startPicking(BoxOffer offer)
{
    m_offer = std::move(offer);
    m_offered.reset();
    m_dragged.reset();
    // Mouse tracking sends moves without a button, so an offer follows the pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocus();
    update();
}

void PlayerWidget::stopPicking()
{
    // A null offer makes picking() false.
    m_offer = nullptr;
    m_offered.reset();
    m_dragged.reset();
    setMouseTracking(false);
    unsetCursor();
    update();
}

// A drag of a few pixels is a click: it takes what the pointer is offered there.
void PlayerWidget::pickAt(QPointF widgetPoint)
{
    const int frame = m_document->frame();
    // The dragged box is measured in pixels. A drag 3 by 50 pixels is taken as a click.
    const QRectF dragged = m_dragged ? stageTransform().mapRect(*m_dragged) : QRectF();
    std::optional<QRectF> picked;
    // m_dragged is copied before stopPicking resets it, and the offer is called before stopPicking
    // clears it.
    if (dragged.width() > 4 && dragged.height() > 4)
        picked = m_dragged;
    else
        picked = m_offer(frame, stagePoint(widgetPoint));
    stopPicking();
    // An offer that finds nothing ends picking without emitting anything.
    if (picked)
        emit boxPicked(frame, *picked);
}

QRectF PlayerWidget::offeredRect() const
{
    return m_offered && m_renderer ? stageTransform().mapRect(*m_offered) : QRectF();
}

void PlayerWidget::paintPicking(QPainter &painter)
{
    if (!picking())
        return;
    // A dragged box is shown in place of the offered one.
    const std::optional<QRectF> &shown = m_dragged ? m_dragged : m_offered;
    if (!shown)
        return;
    painter.save();
    painter.setPen(QPen(QColor(255, 120, 0), 2, Qt::DashLine));
    painter.setBrush(QColor(255, 170, 0, 40));
    painter.drawRect(stageTransform().mapRect(*shown));
    painter.restore();
}

QPointF PlayerWidget::stagePoint(QPointF widgetPoint) const
{
    // Depends on the current zoom and scroll, so a point must be mapped again after either one
    // changes.
    return stageTransform().inverted().map(widgetPoint);
}

void PlayerWidget::copySelection()
{
    // With no selection the clipboard is left as it was.
    if (!m_document || !m_document->hasSelection())
        return;
    QGuiApplication::clipboard()->setText(m_document->selectedText());
}

std::vector<QRectF> PlayerWidget::selectionRects() const
{
    std::vector<QRectF> rects;
    if (!m_renderer)
        return rects;
    // Each box the document gives for the selection becomes one pixel rectangle.
    for (const QRectF &box : m_document->selectionBoxes())
        rects.push_back(stageTransform().mapRect(box));
    return rects;
}

void PlayerWidget::paintSelection(QPainter &painter)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // These rectangles are already in pixels, so the painter keeps its own transform.
    for (const QRectF &rect : selectionRects())
        painter.fillRect(rect, QColor(51, 153, 255, 90));
    painter.restore();
}

} // namespace swf
