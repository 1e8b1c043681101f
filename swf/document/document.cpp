/*
 * Loads a movie file into a Movie and a TextReader, then drives paged playback, text find and
 * selection for one window. A page's text comes from the reader's known text, or else from the
 * glyph codes of the frame layout; pages with codes only are sent to recognition on a worker
 * thread, one at a time, and its result replaces their text and refreshes find and selection. Page
 * texts are cached per frame under a character budget. After goToPage or a timer tick moves the
 * page, frameChanged drops the selection and recomputes the matches.
 */
#include "swf/document/document.h"

#include "common/failure.h"
#include "swf/render.h"

#include <QFile>

namespace swf {

// A file that cannot be opened becomes a ReadFailed error and a ParseError becomes a Damaged one,
// both carrying the path.
LoadedMovie Document::load(const QString &path, const DocumentOptions &options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw failure::Error(
            failure::Kind::ReadFailed, path, "cannot read the movie: " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    try {
        auto movie = std::make_shared<Movie>(Movie::parse(bytes));
        movie->setPictureBudget(options.pictureBudget);
        // Drawing the first page once, small, reads its texts and shapes into the movie's caches
        // here, on the loading thread: the window's first paint of it then only fills.
        if (movie->frameCount() > 0)
            renderFrame(*movie, 0, QSize(160, 160), Qt::white);
        auto textReader = std::make_shared<recognition::TextReader>(
            movie, recognition::movieKey(bytes), options.textCacheFolder, options.recognitionBudget);
        return {std::move(movie), std::move(textReader)};
    } catch (const ParseError &e) {
        throw failure::Error(failure::Kind::Damaged, path, std::string("not a movie that can be played: ") + e.what());
    }
}

// A null movie leaves m_playback empty, which play, frame, page and goToPage check before use.
Document::Document(const QString &path, LoadedMovie loaded, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_movie(std::move(loaded.movie))
    , m_textReader(std::move(loaded.textReader))
{
    connect(&m_timer, &QTimer::timeout, this, &Document::onTick);
    if (m_movie)
        m_playback = Playback::of(*m_movie);
}

// Delegating first connects the timer even when loading fails; a failure::Error is then kept in
// m_error and the document stays empty, with pageCount 0.
Document::Document(const QString &path, const DocumentOptions &options, QObject *parent)
    : Document(path, LoadedMovie {}, parent)
{
    try {
        LoadedMovie loaded = load(path, options);
        m_movie = std::move(loaded.movie);
        m_textReader = std::move(loaded.textReader);
        m_playback = Playback::of(*m_movie);
    } catch (const failure::Error &e) {
        m_error = QString::fromStdString(e.what());
    }
}

Document::~Document() = default;

void Document::setPictureBudget(size_t bytes)
{
    if (m_movie)
        m_movie->setPictureBudget(bytes);
}

void Document::play()
{
    if (!m_playback)
        return;
    m_playback->play();
    const double rate = m_movie->header().frameRate;
    // The interval is 1000 / rate ms, at least 1: 12 frames a second gives 83 ms, and 2000 gives
    // 0, raised to 1. A rate of 0 or less falls back to 1000 ms.
    m_timer.start(rate > 0 ? std::max(1, int(1000 / rate)) : 1000);
}

int Document::frame() const
{
    return m_playback ? m_playback->frame() : 0;
}

int Document::page() const
{
    // Pages count from 1: frame 0 is page 1, and an empty movie reports page 0.
    return m_playback && m_playback->frameCount() ? m_playback->frame() + 1 : 0;
}

int Document::pageCount() const
{
    return m_playback ? m_playback->frameCount() : 0;
}

void Document::goToPage(int number)
{
    if (!m_playback)
        return;
    // A manual jump stops playback; frameChanged fires only when the frame really moved.
    m_timer.stop();
    const int before = m_playback->frame();
    m_playback->goTo(number - 1);
    if (m_playback->frame() != before)
        frameChanged();
}

void Document::onTick()
{
    // The timer is started only by play, which requires m_playback, so no check is needed here.
    const int before = m_playback->frame();
    m_playback->tick();
    if (!m_playback->playing())
        m_timer.stop();
    if (m_playback->frame() != before)
        frameChanged();
}

void Document::frameChanged()
{
    if (m_selected) {
        m_selected.reset();
        emit selectionChanged();
    }
    if (!m_findText.isEmpty()) {
        // The first match of the new page becomes current, or -1 when there is none.
        m_matches = matchesOn(frame());
        m_currentMatch = m_matches.empty() ? -1 : 0;
        readInBackground(frame());
    }
    emit pageChanged(page(), pageCount());
    if (!m_findText.isEmpty())
        emit findChanged();
}

const std::vector<TextLine> &Document::pageText(int frame)
{
    static const std::vector<TextLine> none;
    if (!m_movie)
        return none;
    // Cached text first, then the reader's known text, then the layout's codes; only the last
    // marks the frame in m_codesOnly, which readInBackground requires.
    auto it = m_pageTexts.find(frame);
    if (it != m_pageTexts.end())
        return it->second;
    if (std::optional<recognition::PageText> known = m_textReader->knownText(frame))
        return keepPageText(frame, std::move(known->lines), known->cut);
    m_codesOnly.insert(frame);
    FrameLayout layout = frameLayout(*m_movie, frame);
    return keepPageText(frame, intoLines(std::move(layout.chars)), layout.cut);
}

// Pages full of text, visited by find one after another, are not all kept: past the budget the
// texts kept of other pages than this one and the page shown go, and are read again when asked.
const std::vector<TextLine> &Document::keepPageText(int frame, std::vector<TextLine> lines, bool cut)
{
    if (cut)
        m_cutPages.insert(frame);
    // Subtracting the old count first keeps the total equal to the sum over m_pageTexts when
    // recognition replaces a page's codes.
    if (auto it = m_pageTexts.find(frame); it != m_pageTexts.end())
        m_keptCharacters -= characterCount(it->second);
    m_keptCharacters += characterCount(lines);
    // Over MaxMovieChars, every page except this one and the shown one is dropped; a dropped page
    // is rebuilt by pageText when next asked.
    if (m_keptCharacters > MaxMovieChars) {
        std::erase_if(m_pageTexts, [&](const auto &page) {
            const bool drop = page.first != frame && page.first != this->frame();
            if (drop)
                m_keptCharacters -= characterCount(page.second);
            return drop;
        });
    }
    // The returned reference holds only until a later call drops or replaces this entry.
    return m_pageTexts[frame] = std::move(lines);
}

// Recognition reads one page at a time, the page shown, on a worker thread; the GUI thread
// never waits for it.
void Document::readInBackground(int frame)
{
    // While a job runs, further requests are dropped; pageRead asks again for the shown page when
    // a find is active.
    if (m_readingFrame || !m_codesOnly.contains(frame))
        return;
    m_readingFrame = frame;
    // The worker copies the shared reader pointer, so the reader outlives the job even if the
    // document drops its own.
    m_recognition.run(
        this,
        [reader = m_textReader, frame](jobs::Control &control) { return reader->read(frame, &control.cancelFlag()); },
        [this, frame](jobs::Result<recognition::PageText> text) {
            if (text.ok())
                pageRead(frame, text.value());
            else
                pageNotRead(frame, text.failure());
        });
}

// The page keeps its codes' text and says why it has no more.
void Document::pageNotRead(int frame, const std::exception_ptr &failure)
{
    m_readingFrame.reset();
    // Clearing the code-only mark keeps the failed page from being tried again; the reason stays
    // in m_partlyRead for shownPagePartlyRead.
    m_codesOnly.erase(frame);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        m_partlyRead[frame] = QStringLiteral("recognition failed: %1").arg(QString::fromStdString(error.what()));
    }
    emit pageTextRead(frame);
}

void Document::pageRead(int frame, const recognition::PageText &text)
{
    m_readingFrame.reset();
    m_codesOnly.erase(frame);
    keepPageText(frame, text.lines, text.cut);
    if (!text.complete)
        m_partlyRead[frame] = text.note;
    emit pageTextRead(frame);
    if (m_selected && frame == this->frame())
        emit selectionChanged();
    if (m_findText.isEmpty())
        return;
    const int current = this->frame();
    if (frame == current) {
        m_matches = matchesOn(frame);
        // The current index is clamped to the new count: 5 with 3 matches becomes 2. If it is -1
        // and matches now exist, the first one is shown instead.
        m_currentMatch = std::min(m_currentMatch, int(m_matches.size()) - 1);
        if (m_currentMatch < 0 && !m_matches.empty()) {
            showMatch(frame, 0);
            return;
        }
    }
    // Reading goes on with the shown page, which matters when the page just read was another one.
    readInBackground(current);
    emit findChanged();
}

std::vector<QRectF> Document::matchesOn(int frame)
{
    if (m_findText.isEmpty() || !m_movie)
        return {};
    return swf::findText(pageText(frame), m_findText);
}

void Document::find(const QString &text)
{
    m_findText = text;
    m_matches.clear();
    m_currentMatch = -1;
    if (m_playback && !text.isEmpty()) {
        // This page first, then the pages after it, coming round to the ones before.
        const int count = m_playback->frameCount();
        // With 5 pages and frame 3, the candidates are 3, 4, 0, 1, 2. Each matchesOn reads the
        // page's text and may mark it for recognition; if nothing matches, only the shown page is
        // sent.
        for (int step = 0; step < count; ++step) {
            const int candidate = (frame() + step) % count;
            if (!matchesOn(candidate).empty()) {
                showMatch(candidate, 0);
                return;
            }
        }
        readInBackground(frame());
    }
    emit findChanged();
}

void Document::endFind()
{
    m_findText.clear();
    m_matches.clear();
    m_currentMatch = -1;
    emit findChanged();
}

void Document::showMatch(int frame, int index)
{
    // goToPage stops the timer and, through frameChanged, resets the matches; the lines below then
    // set the requested index.
    if (frame != this->frame())
        goToPage(frame + 1);
    m_matches = matchesOn(frame);
    // An index of -1 means the last match, which backward stepping uses.
    m_currentMatch = index < 0 ? int(m_matches.size()) - 1 : index;
    readInBackground(frame);
    if (m_currentMatch >= 0)
        emit matchShown();
    emit findChanged();
}

void Document::stepMatch(int direction)
{
    if (!m_playback || m_findText.isEmpty())
        return;
    const int next = m_currentMatch + direction;
    if (m_currentMatch >= 0 && next >= 0 && next < int(m_matches.size())) {
        showMatch(frame(), next);
        return;
    }
    const int count = m_playback->frameCount();
    for (int step = 1; step <= count; ++step) {
        // The double modulo keeps the result non-negative: frame 0, count 4, step 1 backward gives
        // (-1 % 4 + 4) % 4 = 3. At step == count the candidate is the shown page again, reached
        // from its other side.
        const int candidate = ((frame() + direction * step) % count + count) % count;
        if (!matchesOn(candidate).empty()) {
            showMatch(candidate, direction > 0 ? 0 : -1);
            return;
        }
    }
}

std::optional<QString> Document::shownPagePartlyRead() const
{
    const auto partly = m_partlyRead.find(frame());
    if (partly == m_partlyRead.end())
        return std::nullopt;
    return partly->second;
}

void Document::selectText(QPointF from, QPointF to)
{
    select(Selected {from, to, false});
}

void Document::selectPage()
{
    select(Selected {{}, {}, true});
}

void Document::select(const Selected &selected)
{
    if (!m_movie)
        return;
    // Only the end points are kept, so selection() recomputes the text from the page's current
    // lines, which recognition may have replaced.
    m_selected = selected;
    // Characters only recognition names join the selection once the page is read.
    readShownPageText();
    emit selectionChanged();
}

void Document::readShownPageText()
{
    if (!m_movie)
        return;
    // Filling the page's text first marks it code-only where needed, which readInBackground
    // requires.
    pageText(frame());
    readInBackground(frame());
}

void Document::clearSelection()
{
    if (!m_selected)
        return;
    m_selected.reset();
    emit selectionChanged();
}

std::optional<TextSelection> Document::selection()
{
    if (!m_selected)
        return std::nullopt;
    const std::vector<TextLine> &lines = pageText(frame());
    return m_selected->wholePage ? selectWhole(lines) : selectBetween(lines, m_selected->from, m_selected->to);
}

QString Document::selectedText()
{
    const std::optional<TextSelection> selected = selection();
    return selected ? swf::selectedText(pageText(frame()), *selected) : QString();
}

std::vector<QRectF> Document::selectionBoxes()
{
    const std::optional<TextSelection> selected = selection();
    return selected ? swf::selectionBoxes(pageText(frame()), *selected) : std::vector<QRectF>();
}

} // namespace swf
