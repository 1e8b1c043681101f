// Rendering a frame of a parsed movie with QPainter, and the display lists it draws from.
#pragma once

#include "swf/movie.h"

#include <QColor>
#include <QImage>
#include <QRawFont>

#include <map>

class QPainter;

namespace swf {

struct DisplayItem {
    uint16_t characterId = 0;
    QTransform matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0; // non-zero: a mask for the depths above it up to this one
    int placedFrame = 0; // frame of its timeline on which it appeared
    std::optional<Rgba> background;
    bool visible = true;
};

using DisplayList = std::map<uint16_t, DisplayItem>;

// What stands on the timeline's stage once the frame (0-based) has been shown.
DisplayList displayListAt(const Timeline &timeline, int frame);

// The frame a sprite shows after age frames on stage: it loops, or halts on a stop.
int spriteFrameAt(const Timeline &timeline, int age);

// Twips in a pixel of the stage; on paper, twips in a point.
constexpr double TwipsPerPixel = 20;

// Maps the stage into a viewport: the whole stage visible, aspect kept, centred ("show all").
QTransform showAllTransform(const Rect &stage, const QSizeF &viewport);

// Filling costs the rasterizer about the square of the edges crossing a pixel row, summed over
// the rows; a frame spends at most this much, and the fills beyond it are skipped.
constexpr double MaxFillWorkPerFrame = 2e9;
// Pixels of bitmaps a frame may colour-transform anew; the fills beyond are skipped.
constexpr int64_t MaxTransformedPixelsPerFrame = 16 << 20;

// The rasterizer's work for filling path through toDevice on a device rows high.
double fillWork(const QPainterPath &path, const QTransform &toDevice, int rows);

// Draws frames of one movie; keeps the last display list and the morph forms it built, so use
// one renderer per thread.
class Renderer {
public:
    explicit Renderer(const Movie &movie);
    ~Renderer();

    // Draws frame (0-based, clamped) through stageToDevice; the background is the caller's.
    // Onto a screen image it draws pixels; onto any other device (a printer, a PDF, a recorded
    // picture) shapes and glyphs stay paths, gradients gradients and clips clips, and bitmaps
    // keep all their pixels, while lines keep the width they have at the stage's own size.
    void paint(QPainter &painter, int frame, const QTransform &stageToDevice) const;

    const Movie &movie() const { return m_movie; }

    // Fills the last paint skipped for the work limit, and what they would have cost.
    int skippedFills() const { return m_skippedFills; }

private:
    struct Context;
    const DisplayList &listFor(int frame) const;
    const Shape &morphAt(const MorphShape &morph, uint16_t ratio) const;
    // The movie's font made TrueType for a PDF, at its own units to the em; null when it cannot be.
    const QRawFont *pdfFont(uint16_t id, const Font &font) const;

    const Movie &m_movie;
    mutable int m_cachedFrame = -1;
    mutable DisplayList m_cachedList;
    mutable std::map<std::pair<const MorphShape *, uint16_t>, Shape> m_morphs;
    mutable int m_skippedFills = 0;
    struct PdfFont {
        int applicationFont = -1;
        QRawFont raw;
    };
    mutable std::map<uint16_t, PdfFont> m_pdfFonts;
};

// Sprites inside sprites are drawn and read this deep.
constexpr int MaxNesting = 16;

// Images larger than this are drawn smaller, keeping their aspect.
constexpr int MaxImageSide = 16384;
constexpr int64_t MaxImagePixels = 8 << 20;

// size, scaled down if needed to fit both limits above.
QSize cappedImageSize(QSize size);

QColor toQColor(Rgba c);

// Frame (0-based) drawn "show all" into an image of the given size over the background colour;
// skippedFills, when given, receives the renderer's count.
QImage renderFrame(const Movie &movie, int frame, QSize size, QColor background, int *skippedFills = nullptr);

// A box of a frame's stage (twips) drawn at scale pixels a twip over the movie's background,
// nothing outside the box.
QImage renderBox(const Movie &movie, int frame, const QRectF &box, double scale);

} // namespace swf
