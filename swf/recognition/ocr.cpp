#include "swf/recognition/ocr.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

namespace swf::recognition {

namespace {

// The images are drawn at about this resolution; telling the recognizer keeps it from guessing.
constexpr int ImageResolution = 300;

tesseract::PageSegMode segmentationOf(Layout layout)
{
    switch (layout) {
    case Layout::Line:
        return tesseract::PSM_SINGLE_LINE;
    case Layout::Block:
        return tesseract::PSM_SINGLE_BLOCK;
    case Layout::Page:
        return tesseract::PSM_AUTO;
    case Layout::Sparse:
        return tesseract::PSM_SPARSE_TEXT;
    }
    return tesseract::PSM_AUTO;
}

bool cancelled(void *deadline, int)
{
    const auto *d = static_cast<const Deadline *>(deadline);
    return d->passed() || d->stopped();
}

QString textAt(const tesseract::ResultIterator &it, tesseract::PageIteratorLevel level)
{
    std::unique_ptr<char[]> text(it.GetUTF8Text(level));
    return text ? QString::fromUtf8(text.get()) : QString();
}

QRect boxAt(const tesseract::ResultIterator &it, tesseract::PageIteratorLevel level)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    it.BoundingBox(level, &left, &top, &right, &bottom);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int baselineAt(const tesseract::ResultIterator &it, int x, const QRect &lineBox)
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!it.Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2))
        return lineBox.bottom();
    return x2 == x1 ? y1 : y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

// Tesseract, as Debian builds it, starts a team of OpenMP threads inside every recognition; on a
// few cores they spin against each other and against the lines read side by side, several times
// slower than one thread. No parallel region may go active, whatever the environment says. The
// runtime reads its environment when it is loaded, before any of our code runs, so the limit is
// set through its interface instead; it holds for the thread that sets it (new threads start
// from the runtime's defaults), so every thread sets it before it recognizes.
void holdTesseractToThisThread()
{
    omp_set_max_active_levels(0);
}

} // namespace

Deadline::Deadline(std::chrono::milliseconds budget, const std::atomic_bool *stop)
    : m_end(std::chrono::steady_clock::now() + budget)
    , m_stop(stop)
{
}

bool Deadline::passed() const
{
    return std::chrono::steady_clock::now() >= m_end;
}

std::chrono::milliseconds Deadline::left() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
}

Ocr::Ocr(const QString &languages)
    : m_api(std::make_unique<tesseract::TessBaseAPI>())
{
    // The recognizer's own messages go nowhere; what matters comes back as results.
    m_api->SetVariable("debug_file", "/dev/null");
    if (m_api->Init(nullptr, languages.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0)
        throw RecognitionError("cannot load the recognition data for " + languages.toStdString()
            + " (the tesseract-ocr language packages)");
}

Ocr::~Ocr()
{
    m_api->End();
}

std::vector<RecognizedChar> Ocr::read(const QImage &grey, Layout layout, const Deadline &deadline)
{
    std::vector<RecognizedChar> chars;
    if (grey.isNull() || deadline.passed() || deadline.stopped())
        return chars;
    holdTesseractToThisThread();
    m_api->SetPageSegMode(segmentationOf(layout));
    m_api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    m_api->SetSourceResolution(ImageResolution);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelled;
    monitor.cancel_this = const_cast<Deadline *>(&deadline);
    monitor.set_deadline_msecs(int32_t(std::max<int64_t>(1, deadline.left().count())));
    if (m_api->Recognize(&monitor) != 0 || deadline.passed() || deadline.stopped()) {
        m_api->Clear();
        return chars;
    }
    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    int word = -1;
    QRect lineBox;
    float wordConfidence = 0;
    for (bool more = it && !it->Empty(tesseract::RIL_SYMBOL); more; more = it->Next(tesseract::RIL_SYMBOL)) {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            lineBox = boxAt(*it, tesseract::RIL_TEXTLINE);
        if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
            ++word;
            wordConfidence = it->Confidence(tesseract::RIL_WORD);
        }
        const QRect box = boxAt(*it, tesseract::RIL_SYMBOL);
        chars.push_back({textAt(*it, tesseract::RIL_SYMBOL), box, lineBox, baselineAt(*it, box.center().x(), lineBox),
            word, it->Confidence(tesseract::RIL_SYMBOL), wordConfidence});
    }
    m_api->Clear();
    return chars;
}

} // namespace swf::recognition
