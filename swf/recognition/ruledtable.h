// Tables ruled in a picture, found from the rules drawn around their cells, so that each cell is
// read alone: the recognizer's own layout reads a row of short cells as one line, dropping the
// rules' strokes into the text and losing which cell a letter stood in.
#pragma once

#include <QImage>
#include <QRect>

#include <vector>

namespace swf::recognition {

struct RuledTable {
    QRect area; // the table with its rules, in image pixels
    // The insides of its cells that hold ink, row by row, each left to right.
    std::vector<std::vector<QRect>> rows;
};

// The ruled tables of a Grayscale8 image: rows of at least two cells between horizontal rules,
// each parted by vertical rules that run from one to the other.
std::vector<RuledTable> ruledTables(const QImage &grey);

} // namespace swf::recognition
