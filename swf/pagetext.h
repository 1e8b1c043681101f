// The text of a frame read back from its static and edit text, line by line in reading order,
// with where each character stands, for copying out and for finding. Glyphs whose font gives
// them no real code, and pictures, are found here and named by recognition (swf/recognition).
#pragma once

#include "swf/movie.h"

#include <QRectF>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

namespace swf {

// Where a character of the text comes from: a code of its font, the shape of a glyph that has
// none, or a word inside a picture.
enum class TextOrigin : uint8_t { Code, Shape, Picture };

struct TextLine {
    QString text;
    std::vector<QRectF> boxes; // in stage twips, one per UTF-16 unit of text
    std::vector<TextOrigin> origins; // one per UTF-16 unit of text
};

// A glyph of an embedded font, the same wherever the movie draws it.
struct GlyphKey {
    uint16_t font = 0;
    uint32_t index = 0;
    auto operator<=>(const GlyphKey &) const = default;
};

// A character where it stands on the stage, before lines are formed.
struct PlacedChar {
    QString text; // empty for a glyph its font gives no real code
    QRectF box; // stage twips: from its pen position to the next, the text's height
    double baseline = 0, height = 0;
    TextOrigin origin = TextOrigin::Code;
    std::optional<GlyphKey> glyph; // the glyph of a static text drawn here
    QTransform glyphToStage; // maps the glyph's outline onto the stage
};

// The characters a page's text keeps, far above any real page: a small hostile movie can
// place millions, and each costs a box and its placing. The rest are left out, before any of
// the work they would ask for.
inline constexpr size_t MaxPageChars = 200'000;

// The characters the texts of all the pages of one movie keep at most, for those who read or
// keep many pages (the paper index, an answer sheet, a document's find): ten pages at the bound,
// far above any real paper. Pages past it are not read.
inline constexpr size_t MaxMovieChars = 10 * MaxPageChars;

// What a frame shows as text, and where it shows pictures.
struct FrameLayout {
    std::vector<PlacedChar> chars; // at most MaxPageChars
    std::vector<QRectF> pictures; // stage twips: areas filled with bitmaps, overlapping ones joined
    bool cut = false; // the frame shows more characters than a page keeps; the first are kept
};

// Codes that name no character: 0, controls, the private-use area a converter gives glyphs it
// could not name, and what an old movie's code page cannot decode.
bool isRealCode(const QString &character);

// Han characters and full-width punctuation: text set without spaces between its characters.
bool isCjk(QChar c);

// The characters of a frame's static and edit text, in the order they are drawn up to
// MaxPageChars, and its pictures. Shapes are looked at for pictures only when the movie has any.
FrameLayout frameLayout(const Movie &movie, int frame);

// Lines in reading order: the page is cut along its white space into blocks and columns (a
// column gap parts a block where lines of prose stand on both sides, unless the sides pair row by
// row as a table's cells do, so tables stay row by row), read block by block, columns left to right, each top to
// bottom, its lines left to right. A gap wider than a third of the text height between two characters reads as a space,
// except between two Han characters, whose gaps only justify the line unless they are wider than a column gap.
// Characters without text keep their place (no space is read across them) but give nothing.
std::vector<TextLine> intoLines(std::vector<PlacedChar> chars);

// The text the codes alone give: glyphs without a real code are left out. Those who tell a page
// cut short ask frameLayout and intoLines themselves.
std::vector<TextLine> frameText(const Movie &movie, int frame);

// The lines joined by line breaks.
QString joinedText(const std::vector<TextLine> &lines);

// The UTF-16 units the lines hold, the spaces read between words included.
size_t characterCount(const std::vector<TextLine> &lines);

// Where text stands in the lines, case aside: one box a hit, over the characters it covers. A hit
// may run on from one line to the next; the break reads as a space, or as nothing between two
// Han characters or beside a space. Spaces in a row read as one.
std::vector<QRectF> findText(const std::vector<TextLine> &lines, const QString &text);

} // namespace swf
