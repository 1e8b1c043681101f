// A widget that draws an SWF document and forwards a person's input to it: page turns by keys
// and wheel, a page indicator, the find bar and three zooms: the whole page, the page's width
// and its own size. Right-button presses go to the owner.
#pragma once

#include "swf/document/document.h"
#include "swf/render.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace swf {

class PlayerWidget : public QWidget {
    Q_OBJECT
public:
    // The whole page in the view; the page as wide as the view; the stage's own size, a pixel of
    // the view to a pixel of the stage. A page larger than the view is scrolled through.
    enum class Zoom { FitPage, FitWidth, ActualSize };

    explicit PlayerWidget(QWidget *parent = nullptr);
    ~PlayerWidget() override;

    // Draws this document, which its owner keeps; null, or a document deleted, leaves the player
    // blank. A document that could not be read is drawn blank too.
    void setDocument(Document *document);
    Document *document() const { return m_document; }

    // Page turns are the document's; these forward a person's input to it.
    int page() const; // 1-based; 0 without a movie
    int pageCount() const;
    void nextPage();
    void previousPage();
    void goToPage(int page);

    // The wheel scrolls within a page taller than the view and turns it at either end; with Shift,
    // or a sideways wheel, it scrolls a page wider than the view sideways.
    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }

    // The page number drawn in the corner; the owner may show it elsewhere.
    void setPageIndicatorShown(bool shown);
    bool pageIndicatorShown() const { return m_pageIndicatorShown; }

    // Find: Ctrl+F opens a bar above the page; typing finds the text in the document, Enter and
    // Shift+Enter go to the next and previous match, turning pages, Escape closes the bar and
    // ends the search. The bar says how many matches the page has and whether its text is still
    // being read.
    void openFindBar();
    void closeFindBar();
    bool findBarOpen() const;
    void find(const QString &text);
    QRectF currentMatchRect() const; // in widget pixels; empty without a match

    // Selection: dragging with the left button selects the characters it passes, in reading
    // order; Ctrl+A selects the page and Ctrl+C copies what is selected to the clipboard.
    void copySelection();
    // Where the selection is drawn, in widget pixels: a box for each line's part.
    std::vector<QRectF> selectionRects() const;

    // Picking a box on the page: the pointer is offered what offer finds under it (stage twips),
    // a click takes the box offered, a drag takes the box dragged, Esc gives up. Either way
    // picking ends.
    using BoxOffer = std::function<std::optional<QRectF>(int frame, QPointF stagePoint)>;
    void startPicking(BoxOffer offer);
    void stopPicking();
    bool picking() const { return m_offer != nullptr; }
    QRectF offeredRect() const; // the box offered now, in widget pixels; empty when none

    // A box of a page framed, as the answer card points at a question: its page is shown and the
    // box brought into sight. An empty box takes the frame away.
    void showBox(int frame, const QRectF &box);
    QRectF shownBoxRect() const; // in widget pixels; empty when none is on the page shown

signals:
    void rightButtonPressed(const QPoint &globalPos);
    void pageChanged(int page, int pageCount);
    void zoomChanged(swf::PlayerWidget::Zoom zoom);
    // A box was picked on a frame (0-based), in stage twips.
    void boxPicked(int frame, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Movie *shownMovie() const;
    QTransform stageTransform() const;
    QSize viewSize() const;
    double viewScale() const;
    QSizeF pageSizeInView() const;
    int pageTop() const;
    double scrollLimit() const;
    double sideScrollLimit() const;
    void scrollBy(double pixels);
    void scrollSidewaysBy(double pixels);
    void documentPageChanged(int page, int pageCount);
    void bringMatchIntoSight();
    void paintPageIndicator(QPainter &painter);
    void paintMatches(QPainter &painter);
    void paintSelection(QPainter &painter);
    void paintPicking(QPainter &painter);
    void paintShownBox(QPainter &painter);
    void pickAt(QPointF widgetPoint);
    QPointF stagePoint(QPointF widgetPoint) const;
    void updateFindLabel();

    QPointer<Document> m_document;
    std::unique_ptr<Renderer> m_renderer; // draws the document's movie, with this view's caches
    Zoom m_zoom = Zoom::FitPage;
    bool m_pageIndicatorShown = true;
    double m_scroll = 0; // pixels of the page above the view
    double m_scrollX = 0; // pixels of the page left of the view
    int m_wheelRest = 0; // wheel angle not yet turned into a page
    std::optional<QPointF> m_dragFrom; // stage twips where a left-button drag began
    BoxOffer m_offer; // set while picking
    std::optional<QRectF> m_offered; // stage twips: what the pointer is offered
    std::optional<QRectF> m_dragged; // stage twips: the box being dragged while picking
    std::optional<std::pair<int, QRectF>> m_shownBox; // frame and stage twips, framed

    QWidget *m_findBar = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_findLabel = nullptr;
};

} // namespace swf
