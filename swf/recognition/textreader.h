// The whole text of a movie's pages: the codes' text, with the glyphs that have no real code
// named by their recognized shapes and the words read inside pictures. A page whose glyphs all
// have codes and that holds no picture is read from its codes alone, at no extra cost.
#pragma once

#include "swf/recognition/ocr.h"
#include "swf/recognition/recognitioncache.h"
#include "swf/recognition/recognized.h"

#include "swf/movie.h"
#include "swf/pagetext.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace swf::recognition {

// What recognizing one page may spend. Past it, the page keeps its codes' text.
struct Budget {
    std::chrono::milliseconds time {30000};
    int64_t pixels = 48 << 20; // drawn for recognition, over all the page's images
    int images = 500; // lines and pictures given to the recognizer
};

struct PageText {
    std::vector<TextLine> lines;
    bool complete = true; // false: recognition was needed and did not end; the codes' text only
    QString note; // why it is not complete, or what could not be kept
    bool cut = false; // the page shows more characters than a page's text keeps (MaxPageChars)
};

class TextReader {
public:
    // cacheFolder: where recognition results are kept (see RecognitionCache); empty keeps none.
    TextReader(
        std::shared_ptr<const Movie> movie, QString movieKey, const QString &cacheFolder = {}, Budget budget = {});
    ~TextReader();

    // The page's whole text when it needs no recognition, or was recognized before.
    std::optional<PageText> knownText(int frame) const;
    // The page's whole text, recognizing what needs it: never call this on the GUI thread.
    // stop, when given and set, ends recognition early, leaving the codes' text.
    PageText read(int frame, const std::atomic_bool *stop = nullptr);

    const Movie &movie() const { return *m_movie; }

private:
    struct PageResult;
    bool needsRecognition(const FrameLayout &layout, int frame) const;
    PageText compose(FrameLayout layout, int frame) const;
    PageResult recognize(const FrameLayout &layout, int frame, const Deadline &deadline);
    // Reads each cell of the picture's ruled tables alone, then blanks the tables out.
    void readRuledTables(QImage &picture, const QTransform &imageToStage, const FrameLayout &layout,
        const QString &languages, const Deadline &deadline, PageResult &result);
    Ocr &engine(const QString &languages);
    QString keep();

    const std::shared_ptr<const Movie> m_movie;
    const QString m_key;
    const std::optional<RecognitionCache> m_cache;
    const Budget m_budget;
    mutable std::mutex m_stateMutex;
    MovieRecognition m_state;
    std::mutex m_readMutex; // one page is recognized at a time, with the engines below
    std::map<QString, std::unique_ptr<Ocr>> m_engines;
};

} // namespace swf::recognition
