// The text of a frame read back from its static and edit text, line by line in reading order,
// with where each character stands, for copying out and for finding.
#pragma once

#include "movie.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace swf {

struct TextLine {
    QString text;
    std::vector<QRectF> boxes; // in stage twips, one per UTF-16 unit of text
};

// Lines top to bottom, each left to right; a gap wider than a third of the text height
// between two characters reads as a space.
std::vector<TextLine> frameText(const Movie &movie, int frame);

} // namespace swf
