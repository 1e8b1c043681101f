// The notebook's rules that are no storage: when a review counts as a lapse, and when a question
// taken is one the notebook holds already. The store asks them; they touch no database.
#pragma once

#include "client/core/notebook/fsrs.h"
#include "client/core/notebook/item.h"

namespace notebook {

// Whether a rating of an item whose memory was `before` counts as a lapse (the item's lapses go
// up by one).
bool countsAsLapse(const Memory &before, Rating rating);

// Whether an item taken is the question an item kept already is, given the kept item's first
// question piece.
bool isSameQuestion(const Item &taken, const Piece &keptFirstPiece);

} // namespace notebook
