// Bitmap tags: JPEG in its tag forms (with shared tables, with alpha, PNG or GIF in its place)
// and zlib-compressed lossless bitmaps.
#pragma once

#include "movie.h"

namespace swf {

// No single bitmap may hold more pixels than this.
constexpr int64_t MaxBitmapPixels = 16 << 20;

// The reader stands after the character id. tables: JPEGTables contents, for DefineBits only.
Bitmap readDefineBits(Reader &r, const QByteArray &tables);
Bitmap readJpegBitmap(Reader &r, int jpegVersion); // DefineBitsJPEG2 = 2, 3, 4
Bitmap readLosslessBitmap(Reader &r, int losslessVersion); // 1 or 2

} // namespace swf
