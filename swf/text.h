// Embedded fonts and text: the three font tags, static text and edit-text fields.
#pragma once

#include "swf/movie.h"
#include "swf/shape.h"

#include <functional>

namespace swf {

// The reader stands after the font id. version 1, 2 or 3 (DefineFont, DefineFont2, DefineFont3).
Font readFont(Reader &r, int version, EdgeBudget &budget);

// DefineFontInfo (version 1) or DefineFontInfo2 (2), the reader after the font id: the codes of
// the font's glyphs, with its name and style.
void readFontInfo(Reader &r, int version, Font &font);

// The character a glyph code stands for: UTF-16 from version 6 on and in DefineFont3, GBK before.
QString characterOf(const Font &font, uint16_t code, int movieVersion);

using FontLookup = std::function<const Font *(uint16_t)>;

// DefineText (version 1) and DefineText2 (version 2), the reader after the character id.
// Glyph paths are laid out once here; maxElements bounds the path elements made.
Text readText(Reader &r, int version, const FontLookup &fonts, size_t maxElements);

// Movies before version 6 store text in the author's code page, read here as GBK.
EditText readEditText(Reader &r, int movieVersion);

// The glyph outlines of a line of edit text set in an embedded font, in twips from its origin.
QPainterPath layoutEmbeddedText(const Font &font, double height, const QString &line);

} // namespace swf
