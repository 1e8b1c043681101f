// Text a person selects on a page by dragging over it: every character from the one nearest the
// press to the one nearest the release, in reading order, whatever its origin (a code, a glyph's
// shape or a word in a picture).
#pragma once

#include "swf/pagetext.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <compare>
#include <optional>
#include <vector>

namespace swf {

// A character of a page's lines: its line and its UTF-16 unit within it.
struct TextPosition {
    int line = 0;
    int index = 0;
    auto operator<=>(const TextPosition &) const = default;
};

// The characters from first to last, both included, in reading order.
struct TextSelection {
    TextPosition first, last;
    bool operator==(const TextSelection &) const = default;
};

// The character whose box holds a point of the stage (twips), or else the one nearest it, a
// character of a line level with the point before any other; none on a page without characters.
std::optional<TextPosition> characterAt(const std::vector<TextLine> &lines, QPointF at);

// What a drag from one point to another selects, whichever way it went; none without characters.
std::optional<TextSelection> selectBetween(const std::vector<TextLine> &lines, QPointF from, QPointF to);
// Every character of the page; none without characters.
std::optional<TextSelection> selectWhole(const std::vector<TextLine> &lines);

// The text selected as copying gives it: the lines' parts joined by line breaks.
QString selectedText(const std::vector<TextLine> &lines, const TextSelection &selection);
// Where the selection is drawn: one box for the part of each line it covers, in stage twips.
std::vector<QRectF> selectionBoxes(const std::vector<TextLine> &lines, const TextSelection &selection);

} // namespace swf
