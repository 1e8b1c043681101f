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
    Bits &rect(int xMin, int xMax, int yMin, int yMax); // 16 bits per field
    Bits &translate(int x, int y);                       // a matrix that only moves
    QByteArray data();

private:
    QByteArray m_data;
    int m_used = 8; // bits used in the last byte
};

QByteArray tag(int code, const QByteArray &body, bool longForm = false);

// A red square of side twips at the origin, its four edges given in the order listed
// (0 top, 1 right, 2 bottom, 3 left), with the fill on fill1 or fill0 as asked.
QByteArray squareShape(int id, int side, const std::vector<int> &edgeOrder, bool fillOnLeft = false);

QByteArray placeObject2(int depth, int characterId, int x = 0, int y = 0, bool move = false);
QByteArray showFrame();

QByteArray zlibCompress(const QByteArray &in);

enum class Form { Plain, Zlib, Lzma };

// A whole file: stage of width x height pixels, 12 frames/s, the tags, and an End tag.
QByteArray movie(const QByteArray &tags, Form form = Form::Plain, int width = 100, int height = 100, int frames = 1);

} // namespace swftest
