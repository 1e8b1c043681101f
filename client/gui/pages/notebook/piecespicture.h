// An item's pieces drawn from the notebook's own copies of their movies, one below the other.
#pragma once

#include "client/core/notebook/notebookstate.h"

#include <QImage>

#include <vector>

namespace gui {

// About the size the page is printed at on a screen of 96 dots an inch.
inline constexpr double NaturalScale = 1.0 / 15; // pixels a twip

// The pieces at scale pixels a twip (times the screen's pixel ratio), scaled down to fit maxWidth
// logical pixels; a null image when there are none. Throws notebook::NotebookError when a movie
// cannot be read.
QImage piecesPicture(notebook::NotebookState &state, const std::vector<notebook::Piece> &pieces, double scale,
    int maxWidth, double pixelRatio);

} // namespace gui
