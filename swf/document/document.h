// One movie open for reading: the movie itself, its playhead, what is known of its pages' text,
// the recognition that reads the rest, and the find session. Views draw a document and forward
// a person's input to it; printing, export and capture read it. It holds no widget.
#pragma once

#include "common/jobs.h"
#include "swf/movie.h"
#include "swf/pagetext.h"
#include "swf/playback.h"
#include "swf/recognition/textreader.h"
#include "swf/textselection.h"

#include <QObject>
#include <QRectF>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace swf {

struct DocumentOptions {
    // Where what recognition read of a movie's pages is kept; empty keeps nothing.
    QString textCacheFolder;
    // What recognizing one page for find may spend.
    recognition::Budget recognitionBudget;
    // Bytes of decoded pictures kept for revisiting pages.
    size_t pictureBudget = DefaultPictureBudget;
};

// A movie read from its file and parsed, with the reader of its pages' text: what a document
// shows, made apart from it so that a long movie can be read on a worker.
struct LoadedMovie {
    std::shared_ptr<Movie> movie;
    std::shared_ptr<recognition::TextReader> textReader;
};

class Document : public QObject {
    Q_OBJECT
public:
    // Reads and parses the movie at path, on any thread. Throws failure::Error: ReadFailed when
    // the file cannot be read, Damaged when it holds no movie that can be played.
    static LoadedMovie load(const QString &path, const DocumentOptions &options = {});

    // Reads the movie at path; a file that cannot be read leaves an empty document that says why.
    explicit Document(const QString &path, const DocumentOptions &options = {}, QObject *parent = nullptr);
    // Shows a movie loaded before, from path.
    Document(const QString &path, LoadedMovie loaded, QObject *parent = nullptr);
    ~Document() override;

    QString path() const { return m_path; }
    bool loaded() const { return m_movie != nullptr; }
    QString errorString() const { return m_error; }

    // The movie and the reader of its pages' text: both may be used on other threads while the
    // document goes on playing. Null when nothing was loaded.
    std::shared_ptr<const Movie> movie() const { return m_movie; }
    std::shared_ptr<recognition::TextReader> textReader() const { return m_textReader; }
    void setPictureBudget(size_t bytes);

    // Starts the timeline at the movie's frame rate; a page turn halts it.
    void play();
    int frame() const; // 0-based, the frame shown
    int page() const; // 1-based; 0 when nothing was loaded
    int pageCount() const;
    void goToPage(int page);
    void nextPage() { goToPage(page() + 1); }
    void previousPage() { goToPage(page() - 1); }

    // The text of a page as far as it is known now: what recognition read of it, or its codes'
    // text until then. It stays valid until the text of another page is asked for.
    const std::vector<TextLine> &pageText(int frame);
    // Has recognition read the page shown in the background, unless its whole text is known;
    // pageTextRead says when it has.
    void readShownPageText();

    // Find: the text on this page or the next page that has it, coming round to the ones before.
    // A page whose whole text is not known yet is searched in its codes' text at once while
    // recognition reads it on a worker thread; its matches appear when that ends.
    void find(const QString &text);
    void findNext() { stepMatch(1); }
    void findPrevious() { stepMatch(-1); }
    void endFind();
    QString findText() const { return m_findText; }
    const std::vector<QRectF> &matches() const { return m_matches; } // stage twips, this page
    int currentMatch() const { return m_currentMatch; } // 0-based, -1 without a match
    bool readingPage() const { return m_readingFrame.has_value(); } // recognition is running
    bool readingShownPage() const { return m_readingFrame && *m_readingFrame == frame(); }
    // Why recognition could not read the whole of the page shown; none when it could, or has not tried.
    std::optional<QString> shownPagePartlyRead() const;
    // The page shown holds more characters than a page's text keeps (MaxPageChars): find and
    // selection know only the first of them.
    bool shownPageCut() const { return m_cutPages.contains(frame()); }

    // Selection on the page shown: the characters a drag between two points of the stage (twips)
    // passes, in reading order, or the whole page. It is kept as those points, so that it takes in
    // the characters recognition names once it has read the page; turning the page clears it.
    void selectText(QPointF from, QPointF to);
    void selectPage();
    void clearSelection();
    bool hasSelection() { return selection().has_value(); }
    QString selectedText();
    std::vector<QRectF> selectionBoxes(); // stage twips, one for the part of each line selected

signals:
    void pageChanged(int page, int pageCount);
    // The matches, the current match or the state of recognition changed.
    void findChanged();
    // The current match moved to another place: views bring it into sight.
    void matchShown();
    // What is selected changed, or where it is drawn.
    void selectionChanged();
    // Recognition has read a page (0-based): its text is now whole, or as whole as it could be made.
    void pageTextRead(int frame);

private:
    void frameChanged();
    void onTick();
    std::vector<QRectF> matchesOn(int frame);
    void showMatch(int frame, int index);
    void stepMatch(int direction);
    void readInBackground(int frame);
    void pageRead(int frame, const recognition::PageText &text);
    void pageNotRead(int frame, const std::exception_ptr &failure);
    const std::vector<TextLine> &keepPageText(int frame, std::vector<TextLine> lines, bool cut);

    const QString m_path;
    QString m_error;
    std::shared_ptr<Movie> m_movie;
    std::shared_ptr<recognition::TextReader> m_textReader;
    std::optional<Playback> m_playback;
    QTimer m_timer;

    QString m_findText;
    // Read once per page; past MaxMovieChars characters in all (70 MB), the pages other than the
    // one asked for and the one shown go.
    std::map<int, std::vector<TextLine>> m_pageTexts;
    size_t m_keptCharacters = 0;
    std::set<int> m_codesOnly; // pages whose text is their codes' until read
    std::optional<int> m_readingFrame; // the page recognition is reading
    std::map<int, QString> m_partlyRead; // pages recognition could not read in full, and why
    std::set<int> m_cutPages; // pages whose text was cut at MaxPageChars
    // Recognition reads one page at a time; a document of its own runner waits for nobody's jobs
    // and, going, cancels its reading and waits for it before the pages it writes go.
    jobs::Runner m_recognition {1};
    std::vector<QRectF> m_matches;
    int m_currentMatch = -1;

    // The selection as a drag between two points, or the whole page.
    struct Selected {
        QPointF from, to;
        bool wholePage = false;
    };
    std::optional<Selected> m_selected;
    void select(const Selected &selected);
    std::optional<TextSelection> selection();
};

} // namespace swf
