// Shape records: style arrays, edges, and the closed paths per fill style built from them.
#pragma once

#include "movie.h"

namespace swf {

// shapeVersion is 1..4 for DefineShape..DefineShape4; the reader stands after the bounds.
ShapeOutline readShapeOutline(Reader &r, int shapeVersion);

// Joins each fill style's edges into closed paths and each line style's edges into strokes.
Shape buildShape(const ShapeOutline &outline);

// A glyph outline: style-less records whose every fill index counts as the one fill.
QPainterPath readGlyph(Reader &r);

FillStyle readFillStyle(Reader &r, int shapeVersion);

// Morph shapes (version 1 or 2), the reader standing after the character id.
MorphShape readMorphShape(Reader &r, int morphVersion);

// The outline between the start and end forms of a morph, ratio 0..1.
ShapeOutline interpolateMorph(const MorphShape &morph, double ratio);

} // namespace swf
