// A movie's embedded font as a TrueType font, for devices that keep text as text: a PDF then
// holds each glyph's outline once and names it wherever it stands, instead of drawing the outline
// again at every place.
#pragma once

#include "swf/movie.h"

#include <QByteArray>

namespace swf {

// The font's glyphs, same indices, in a TrueType file named family, of trueTypeUnitsPerEm units
// to the em, y pointing up from the baseline. It maps no character to its glyphs: the text of a
// page is laid apart (paper.h), and a viewer must not read it a second time. Empty when a glyph
// cannot be written (too many points, coordinates beyond the format, or many ems large).
QByteArray trueTypeFont(const Font &font, const QString &family);

// The units to the em of the TrueType form: the font's own, halved until the format allows them.
int trueTypeUnitsPerEm(const Font &font);

} // namespace swf
