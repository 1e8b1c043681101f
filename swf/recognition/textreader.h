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

// Recognizers by their languages, loaded when first needed: one set for each thread that reads.
using Engines = std::map<QString, std::unique_ptr<Ocr>>;

struct PageText {
    std::vector<TextLine> lines;
    bool complete = true; // false: recognition was needed and did not end; the codes' text only
    QString note; // why it is not complete, or what could not be kept
};

class TextReader {
public:
    // cacheFolder: where recognition results are kept (see RecognitionCache); empty keeps none.
    // workers: how many lines of a page are recognized side by side; 0 sizes it to the machine.
    TextReader(std::shared_ptr<const Movie> movie, QString movieKey, const QString &cacheFolder = {},
        Budget budget = {}, int workers = 0);
    ~TextReader();

    // The page's whole text when it needs no recognition, or was recognized before.
    std::optional<PageText> knownText(int frame) const;
    // The page's whole text, recognizing what needs it: never call this on the GUI thread.
    // stop, when given and set, ends recognition early, leaving the codes' text.
    PageText read(int frame, const std::atomic_bool *stop = nullptr);

    const Movie &movie() const { return *m_movie; }
    // How many lines of a page are recognized side by side when the constructor is given 0.
    static int workersOnThisMachine();

private:
    struct PageResult;
    bool needsRecognition(const FrameLayout &layout, int frame) const;
    PageText compose(FrameLayout layout, int frame) const;
    PageResult recognize(const FrameLayout &layout, int frame, const Deadline &deadline);
    QString keep();

    const std::shared_ptr<const Movie> m_movie;
    const QString m_key;
    const std::optional<RecognitionCache> m_cache;
    const Budget m_budget;
    mutable std::mutex m_stateMutex;
    MovieRecognition m_state;
    std::mutex m_readMutex; // one page is recognized at a time, with the engines below
    std::vector<Engines> m_engines; // the first for the reading thread, the others for its helpers
};

} // namespace swf::recognition
