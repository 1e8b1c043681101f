// Writes small SWF movies for tests: bit-packed records, tags, and the three body forms.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace swftest {

class Bits {
public:
    Bits &u8(int v);
    Bits &u16(int v);
    Bits &u32(uint32_t v);
    Bits &bytes(const QByteArray &b);
    Bits &ubits(int n, uint32_t v);
    Bits &sbits(int n, int32_t v) { return ubits(n, uint32_t(v)); }
    Bits &align();
    Bits &rect(int xMin, int xMax, int yMin, int yMax); // 31 bits per field
    Bits &translate(int x, int y); // a matrix that only moves
    QByteArray data();

private:
    QByteArray m_data;
    int m_used = 8; // bits used in the last byte
};

QByteArray tag(int code, const QByteArray &body, bool longForm = false);

// A red square of side twips at the origin, its four edges given in the order listed
// (0 top, 1 right, 2 bottom, 3 left), with the fill on fill1 or fill0 as asked.
QByteArray squareShape(int id, int side, const std::vector<int> &edgeOrder, bool fillOnLeft = false);

// A DefineFont2 of empty glyphs with the given 16-bit codes.
QByteArray wideFont(int fontId, const std::vector<uint16_t> &codes);
// A DefineText of lines of glyph indices, 200 twips apart, 12 pixels high; lines 300 twips
// apart, given bottom line first, the bottom one on y = 1000 twips.
QByteArray staticText(int id, int fontId, const std::vector<std::vector<int>> &linesBottomFirst);

QByteArray placeObject2(int depth, int characterId, int x = 0, int y = 0, bool move = false);
QByteArray showFrame();

QByteArray zlibCompress(const QByteArray &in);

// Movies small in the file that ask for much work.
// A shape of edges one twip long, stepping down and right, with one solid fill.
QByteArray staircaseShape(int id, int edges);
// A morph shape whose start and end forms are such staircases.
QByteArray staircaseMorph(int id, int edges);
// A closed zigzag of edges each running the whole height, one twip apart, filled.
QByteArray zigzagShape(int id, int edges, int heightTwips);
// A DefineFont2 of count empty glyphs with the codes 1 to count, and an edit text field
// using its outlines that repeats the last code length times.
QByteArray fontAndLongText(int fontId, int textId, int count, int length);
// A lossless bitmap of side x side pixels in one colour, a shape 2 filled with it, and the shape
// placed count times at depths 1 up, each with half its alpha.
QByteArray bitmapPlacedFaded(int side, int count);
// A lossless bitmap 1 of side x side pixels in stripes of four colours, and a shape 2 that shows
// it clipped and smoothed at a quarter of its size at the origin, placed at depth 1.
QByteArray quarterSizeBitmap(int side);

enum class Form { Plain, Zlib, Lzma };

struct NamedMovie {
    const char *name;
    QByteArray file;
};

// Small files that each ask for much work of one kind, at the sizes that once took minutes or
// gigabytes: the SWF fuzzer's starting corpus, and what every reader of movies must survive.
std::vector<NamedMovie> hostileMovies();

// A whole file: stage of width x height pixels, 12 frames/s, the tags, and an End tag.
QByteArray movie(const QByteArray &tags, Form form = Form::Plain, int width = 100, int height = 100, int frames = 1);

} // namespace swftest
