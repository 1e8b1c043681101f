// An item's pieces drawn from the notebook's own copies of their movies, one below the other.
#pragma once

#include "client/core/notebook/notebook.h"
#include "swf/movie.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace gui {

// About the size the page is printed at on a screen of 96 dots an inch.
inline constexpr double NaturalScale = 1.0 / 15; // pixels a twip

// The movie a piece's hash names, read or kept; throws when it cannot be read.
using MovieOf = std::function<std::shared_ptr<const swf::Movie>(const QString &hash)>;

// The pieces at scale pixels a twip (times the screen's pixel ratio), scaled down to fit maxWidth
// logical pixels; a null image when there are none. Throws what movieOf throws. Safe on any
// thread when movieOf is.
QImage piecesPicture(
    const MovieOf &movieOf, const std::vector<notebook::Piece> &pieces, double scale, int maxWidth, double pixelRatio);

} // namespace gui
