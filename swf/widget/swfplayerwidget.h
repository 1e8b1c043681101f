// A widget that plays a local SWF movie: frames at the movie's rate, page turns by keys
// and wheel, a page indicator and three zooms: the whole page, the page's width and its own
// size. Right-button presses go to the owner.
#pragma once

#include "swf/movie.h"
#include "swf/pagetext.h"
#include "swf/playback.h"
#include "swf/recognition/textreader.h"
#include "swf/render.h"

#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>

class QLabel;
class QLineEdit;

namespace swf {

class PlayerWidget : public QWidget {
    Q_OBJECT
public:
    // The whole page in the view; the page as wide as the view; the stage's own size, a pixel of
    // the view to a pixel of the stage. A page larger than the view is scrolled through.
    enum class Zoom { FitPage, FitWidth, ActualSize };

    // textCacheFolder: where what recognition read of a movie's pages is kept (the
    // installation's data/ folder); empty keeps nothing.
    explicit PlayerWidget(QWidget *parent = nullptr, QString textCacheFolder = {});
    ~PlayerWidget() override;

    // Loads and shows the movie's first frame; false (and a blank player) when it cannot be read.
    bool setMovie(const QString &path);
    QString movie() const { return m_path; }
    QString errorString() const { return m_error; }
    // Starts the timeline at the movie's frame rate.
    void play();

    // Bytes of decoded pictures kept for revisiting pages, for this and later movies.
    void setPictureBudget(size_t bytes);
    size_t pictureBudget() const { return m_pictureBudget; }
    // What recognizing one page for find may spend, for movies set after this.
    void setRecognitionBudget(const recognition::Budget &budget) { m_recognitionBudget = budget; }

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

    // The movie played and the reader of its pages' text, for printing and export: both may be
    // used on other threads while the widget goes on playing. Null without a movie.
    std::shared_ptr<const Movie> sharedMovie() const { return m_movie; }
    std::shared_ptr<recognition::TextReader> textReader() const { return m_textReader; }

    // Find: Ctrl+F opens a bar above the page; typing finds the text on this page or the next
    // page that has it, Enter and Shift+Enter go to the next and previous match, turning pages,
    // Escape closes the bar. The state stays with the widget when it moves to another parent.
    // A page whose whole text is not known yet is searched in its codes' text at once while
    // recognition reads it on a worker thread; its matches appear when that ends.
    void openFindBar();
    void closeFindBar();
    bool findBarOpen() const;
    void find(const QString &text);
    void findNext() { stepMatch(1); }
    void findPrevious() { stepMatch(-1); }
    QString findText() const { return m_findText; }
    int matchCount() const { return int(m_matches.size()); } // on the current page
    int currentMatch() const { return m_currentMatch; } // 0-based, -1 without a match
    QRectF currentMatchRect() const; // in widget pixels
    bool readingPage() const { return m_readingFrame.has_value(); } // recognition is running

signals:
    void rightButtonPressed(const QPoint &globalPos);
    void pageChanged(int page, int pageCount);
    void zoomChanged(swf::PlayerWidget::Zoom zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTransform stageTransform() const;
    QSize viewSize() const;
    double viewScale() const;
    QSizeF pageSizeInView() const;
    int pageTop() const;
    double scrollLimit() const;
    double sideScrollLimit() const;
    void scrollBy(double pixels);
    void scrollSidewaysBy(double pixels);
    void frameChanged();
    void onTick();
    void paintPageIndicator(QPainter &painter);
    void paintMatches(QPainter &painter);
    const std::vector<TextLine> &pageText(int frame);
    std::vector<QRectF> matchesOn(int frame);
    void showMatch(int frame, int index);
    void stepMatch(int direction);
    void updateFindLabel();
    void readInBackground(int frame);
    void pageRead(const recognition::TextReader *reader, int frame, const recognition::PageText &text);

    QString m_path;
    QString m_error;
    const QString m_textCacheFolder;
    recognition::Budget m_recognitionBudget;
    std::shared_ptr<Movie> m_movie;
    std::shared_ptr<recognition::TextReader> m_textReader;
    std::unique_ptr<Renderer> m_renderer;
    std::optional<Playback> m_playback;
    QTimer m_timer;
    size_t m_pictureBudget = DefaultPictureBudget;
    Zoom m_zoom = Zoom::FitPage;
    bool m_pageIndicatorShown = true;
    double m_scroll = 0; // pixels of the page above the view
    double m_scrollX = 0; // pixels of the page left of the view
    int m_wheelRest = 0; // wheel angle not yet turned into a page

    QWidget *m_findBar = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_findLabel = nullptr;
    QString m_findText;
    std::map<int, std::vector<TextLine>> m_pageTexts; // read once per page of this movie
    std::set<int> m_codesOnly; // pages whose text is their codes' until read
    std::optional<int> m_readingFrame; // the page recognition is reading
    std::map<int, QString> m_partlyRead; // pages recognition could not read in full, and why
    std::vector<QRectF> m_matches; // stage twips, on the current page
    int m_currentMatch = -1;
};

} // namespace swf
