/*
 * Turns each kind of source into the papers and page texts the index takes, and drives the
 * recognition of a movie's pages. readSource picks a reader by the source's kind: a movie gives
 * one paper with a page per frame, a document one paper with its text, a cached list page one
 * paper per distinct title, and a notebook one paper per item. Movie reading and recognizeMovie
 * open a file the same way and stop at the same character total, so they agree on which pages have
 * text. Each page or item text is cut to MaxPageText bytes.
 */
#include "client/core/search/sourcetext.h"

#include "client/core/notebook/notebook.h"
#include "client/core/search/documenttext.h"
#include "client/core/sql/sqlite.h"
#include "common/files.h"
#include "common/gbk.h"
#include "formats/scraper.h"
#include "swf/movie.h"
#include "swf/pagetext.h"
#include "swf/recognition/textreader.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <map>
#include <memory>
#include <optional>

namespace search {

namespace {

std::string pageText(const std::vector<swf::TextLine> &lines)
{
    // Joins the frame's lines and keeps at most MaxPageText bytes of the UTF-8 result, cut by
    // utf8Head.
    return utf8Head(swf::joinedText(lines).toStdString(), MaxPageText);
}

// A parsed movie together with the reader that knows or recognizes its pages; the reader is built
// over the same shared movie.
struct OpenMovie {
    std::shared_ptr<const swf::Movie> movie;
    std::unique_ptr<swf::recognition::TextReader> reader;
};

// Reads the whole file, parses it, and builds a reader whose key is derived from the file's bytes,
// so that recognition kept in recognitionFolder belongs to this movie. Gives nullopt when the file
// cannot be opened or when parsing or building the reader throws.
std::optional<OpenMovie> openMovie(
    const QString &path, const QString &recognitionFolder, const swf::recognition::Budget &budget = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    try {
        auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(bytes));
        auto reader = std::make_unique<swf::recognition::TextReader>(
            movie, swf::recognition::movieKey(bytes), recognitionFolder, budget);
        return OpenMovie {std::move(movie), std::move(reader)};
    } catch (const std::exception &) {
        return std::nullopt; // not a movie this player can read: found by its name only
    }
}

// One paper for the movie with one page per frame, in frame order, so page n is frame n-1. Once
// the characters read so far reach swf::MaxMovieChars, each remaining frame still gets an empty
// page, so page numbers keep matching frame numbers.
SourceText movieText(const Source &source, const QString &recognitionFolder)
{
    const QString fileName = QFileInfo(source.path).fileName();
    PaperText paper {paperNameOf(fileName, source.kind), source.path, categoryOf(fileName), {}, {}};
    SourceText text;
    if (std::optional<OpenMovie> open = openMovie(source.path, recognitionFolder)) {
        size_t characters = 0;
        for (int frame = 0; frame < open->movie->frameCount(); ++frame) {
            if (characters >= swf::MaxMovieChars) {
                paper.pages.emplace_back();
                continue;
            }
            std::vector<swf::TextLine> lines;
            // Text recognized earlier is used before the frame's own codes.
            if (std::optional<swf::recognition::PageText> known = open->reader->knownText(frame)) {
                lines = std::move(known->lines);
            } else {
                lines = swf::frameText(*open->movie, frame);
                // One frame without known text is enough to mark the whole source incomplete,
                // which tells the caller that recognition is still owed.
                text.complete = false;
            }
            // The count is added after the limit check, so the page that crosses the limit is
            // still kept whole and only later frames are left empty.
            characters += swf::characterCount(lines);
            paper.pages.push_back(pageText(lines));
        }
    }
    text.papers.push_back(std::move(paper));
    return text;
}

// The source's own name and category are used when set; otherwise both come from the file name, as
// for movies. The result is complete, since a document needs no recognition.
SourceText documentTextOf(const Source &source)
{
    const QString fileName = QFileInfo(source.path).fileName();
    PaperText paper {source.name.isEmpty() ? paperNameOf(fileName, source.kind) : source.name, source.path,
        source.category.isEmpty() ? categoryOf(fileName) : source.category, documentText(source.path), {}};
    return {{std::move(paper)}, true};
}

// Gives nothing when the file cannot be read. An entry with an empty ShiTiName is skipped, and so
// is a full name already seen, so only the first entry with each full name becomes a paper, its
// path that full name.
SourceText cachedTitles(const Source &source)
{
    SourceText text;
    const std::optional<std::string> page = files::readFile(source.path);
    if (!page)
        return text;
    QSet<QString> seen;
    for (const formats::TShiTiNode &entry : formats::ParsePage(*page)) {
        const QString fullName = gbk::toQString(entry.ShiTiFullName);
        if (entry.ShiTiName.empty() || seen.contains(fullName))
            continue;
        seen.insert(fullName);
        text.papers.push_back({gbk::toQString(entry.ShiTiName), fullName, categoryOf(fullName), {}, {}});
    }
    return text;
}

// Each question under its paper's name, its path the item's id. A notebook that cannot be read
// gives nothing; the notebook itself reports what is wrong with it.
SourceText notebookItems(const Source &source)
{
    SourceText text;
    std::vector<notebook::IndexedItem> items;
    try {
        items = notebook::indexedItems(source.path);
    } catch (const sql::DatabaseError &) {
        return text;
    }
    for (const notebook::IndexedItem &item : items)
        text.papers.push_back(
            {item.paper, QString::number(item.id), item.category, utf8Head(item.text.toStdString(), MaxPageText), {}});
    return text;
}

} // namespace

// Reading and Answers are read as movies, Document and MyPaper as documents. A kind outside the
// switch gives an empty SourceText, which has no papers and counts as complete.
SourceText readSource(const Source &source, const QString &recognitionFolder)
{
    switch (source.kind) {
    case Kind::Reading:
    case Kind::Answers:
        return movieText(source, recognitionFolder);
    case Kind::Document:
    case Kind::MyPaper:
        return documentTextOf(source);
    case Kind::Catalog:
        return cachedTitles(source);
    case Kind::Notebook:
        return notebookItems(source);
    }
    return {};
}

// Works in two passes. The first reads each frame whose text is not yet known, up to the character
// limit, keeping aside what was read of each page that ran out of its budget. The second pass asks
// the reader again for every page rather than reusing the first pass's text, and falls back to the
// kept partial text. A file that cannot be opened or parsed gives RecognitionEnd::Whole and no
// pages.
RecognitionEnd recognizeMovie(const QString &path, const QString &recognitionFolder,
    const swf::recognition::Budget &budget, const std::atomic_bool &stop,
    const std::function<void(int page, const std::string &text)> &page)
{
    std::optional<OpenMovie> open = openMovie(path, recognitionFolder, budget);
    if (!open)
        return RecognitionEnd::Whole;
    std::map<int, std::string> unfinished; // pages whose recognition ran out of its budget
    // Pages past MaxMovieChars characters are not read, as movieText leaves them.
    int frames = open->movie->frameCount();
    size_t characters = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (characters >= swf::MaxMovieChars) {
            // frames is cut to the pages reached, so the second pass gives nothing for pages the
            // limit left out.
            frames = frame;
            break;
        }
        // stop is checked before each page and again after read, which is handed stop and can cut
        // a page short; either way page is never called.
        if (stop)
            return RecognitionEnd::Stopped;
        if (std::optional<swf::recognition::PageText> known = open->reader->knownText(frame)) {
            characters += swf::characterCount(known->lines);
            continue;
        }
        const swf::recognition::PageText text = open->reader->read(frame, &stop);
        if (stop)
            return RecognitionEnd::Stopped;
        characters += swf::characterCount(text.lines);
        if (!text.complete)
            unfinished[frame] = pageText(text.lines);
    }
    // Glyphs named on later pages name them on earlier ones too: every page is given as it
    // reads now.
    for (int frame = 0; frame < frames; ++frame) {
        if (std::optional<swf::recognition::PageText> known = open->reader->knownText(frame))
            page(frame + 1, pageText(known->lines));
        else if (unfinished.count(frame))
            page(frame + 1, unfinished[frame]);
    }
    return unfinished.empty() ? RecognitionEnd::Whole : RecognitionEnd::Partial;
}

} // namespace search
