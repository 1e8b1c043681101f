// Rendering a frame of a parsed movie with QPainter, and the display lists it draws from.
#pragma once

#include "movie.h"

#include <QColor>
#include <QImage>

#include <map>

class QPainter;

namespace swf {

struct DisplayItem {
    uint16_t characterId = 0;
    QTransform matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0; // non-zero: a mask for the depths above it up to this one
    int placedFrame = 0;    // frame of its timeline on which it appeared
    std::optional<Rgba> background;
    bool visible = true;
};

using DisplayList = std::map<uint16_t, DisplayItem>;

// What stands on the timeline's stage once the frame (0-based) has been shown.
DisplayList displayListAt(const Timeline &timeline, int frame);

// The frame a sprite shows after age frames on stage: it loops, or halts on a stop.
int spriteFrameAt(const Timeline &timeline, int age);

// Maps the stage into a viewport: the whole stage visible, aspect kept, centred ("show all").
QTransform showAllTransform(const Rect &stage, const QSizeF &viewport);

// Draws frames of one movie; keeps the last display list, so use one renderer per thread.
class Renderer {
public:
    explicit Renderer(const Movie &movie) : m_movie(movie) {}

    // Draws frame (0-based, clamped) through stageToDevice; the background is the caller's.
    void paint(QPainter &painter, int frame, const QTransform &stageToDevice) const;

private:
    struct Context;
    const DisplayList &listFor(int frame) const;

    const Movie &m_movie;
    mutable int m_cachedFrame = -1;
    mutable DisplayList m_cachedList;
};

QColor toQColor(Rgba c);

// Frame (0-based) drawn "show all" into an image of the given size over the background colour.
QImage renderFrame(const Movie &movie, int frame, QSize size, QColor background);

} // namespace swf
