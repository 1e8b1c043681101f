// Tesseract behind a small interface: a grey image in, its characters with boxes out.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace swf::recognition {

class RecognitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// When a page's recognition must give up: its time is spent, or its owner stops it.
class Deadline {
public:
    Deadline(std::chrono::milliseconds budget, const std::atomic_bool *stop);
    bool passed() const;
    bool stopped() const { return m_stop && m_stop->load(); }
    std::chrono::milliseconds left() const;

private:
    std::chrono::steady_clock::time_point m_end;
    const std::atomic_bool *m_stop;
};

// One recognized character, in image pixels.
struct RecognizedChar {
    QString text;
    QRect box;
    QRect lineBox; // the text line it stands in
    int baseline = 0; // of that line, at the character
    int word = 0; // counts the words of the image
    float confidence = 0; // 0..100, of the character
    float wordConfidence = 0; // 0..100, of its word
};

enum class Layout {
    Line, // the image is one line of text
    Block, // one block of lines
    Page, // anything: the recognizer finds columns and lines
    Sparse, // words scattered over the image, short ones too, in no order of columns
};

// One recognizer with its language data loaded; use it from one thread at a time.
class Ocr {
public:
    // languages as Tesseract names them ("eng", "chi_sim+eng"); throws RecognitionError when
    // the language data cannot be loaded.
    explicit Ocr(const QString &languages);
    ~Ocr();
    Ocr(const Ocr &) = delete;
    Ocr &operator=(const Ocr &) = delete;

    // The characters of a Grayscale8 image; empty when the deadline passes first.
    std::vector<RecognizedChar> read(const QImage &grey, Layout layout, const Deadline &deadline);

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};

} // namespace swf::recognition
