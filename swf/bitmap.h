// Bitmap tags: JPEG in its tag forms (with shared tables, with alpha, PNG or GIF in its place)
// and zlib-compressed lossless bitmaps.
#pragma once

#include "swf/movie.h"

namespace swf {

// No single bitmap may hold more pixels than this.
constexpr int64_t MaxBitmapPixels = 16 << 20;

// The bitmap tag (code) the reader stands in, after the character id, kept as its stored bytes,
// which point into the reader's data unless tables are joined to them;
// its size is read from the image header. tables: JPEGTables contents, for DefineBits only.
// Throws ParseError for an unknown form or a size beyond the limit.
PictureSource readPicture(Reader &r, int code, const QByteArray &tables);

// The size of a picture halved reduction times, each side rounded up.
QSize reducedPictureSize(QSize size, int reduction);

// The pixels of a stored bitmap, premultiplied ARGB, at reducedPictureSize; throws ParseError
// when they cannot be decoded. A plain JPEG is decoded straight at the smaller size.
QImage decodePicture(const PictureSource &source, int reduction = 0);

// The image with the colour transform applied to every pixel.
QImage colourTransformed(const QImage &image, const ColorTransform &cx);

} // namespace swf
