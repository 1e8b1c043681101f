// Shape records: style arrays, edges, and the closed paths per fill style built from them.
#pragma once

#include "swf/movie.h"

namespace swf {

// No shape, morph form or glyph holds more edges than this, and no movie more than MaxMovieEdges.
constexpr size_t MaxShapeEdges = 256u << 10;
constexpr size_t MaxMovieEdges = 4u << 20;

// Edges are counted as they are read, so that a small file cannot make a huge shape.
class EdgeBudget {
public:
    explicit EdgeBudget(size_t movieEdges = MaxMovieEdges)
        : m_movieLeft(movieEdges)
    {
    }

    void startShape() { m_shapeLeft = MaxShapeEdges; }
    // Throws ParseError when the shape or the movie has no edge left.
    void spend();

private:
    size_t m_movieLeft;
    size_t m_shapeLeft = MaxShapeEdges;
};

// shapeVersion is 1..4 for DefineShape..DefineShape4; the reader stands after the bounds.
ShapeOutline readShapeOutline(Reader &r, int shapeVersion, EdgeBudget &budget);

// Joins each fill style's edges into closed paths and each line style's edges into strokes.
Shape buildShape(const ShapeOutline &outline);

// A glyph outline: style-less records whose every fill index counts as the one fill.
QPainterPath readGlyph(Reader &r, EdgeBudget &budget);

FillStyle readFillStyle(Reader &r, int shapeVersion);

// Morph shapes (version 1 or 2), the reader standing after the character id.
MorphShape readMorphShape(Reader &r, int morphVersion, EdgeBudget &budget);

// The outline between the start and end forms of a morph, ratio 0..1.
ShapeOutline interpolateMorph(const MorphShape &morph, double ratio);

} // namespace swf
