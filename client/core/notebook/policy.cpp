#include "client/core/notebook/policy.h"

namespace notebook {

bool countsAsLapse(const Memory &before, Rating rating)
{
    // Only what was learnt can be forgotten: "again" on an item never reviewed is its first
    // learning, not a lapse.
    return rating == Rating::Again && before.stability.has_value();
}

bool isSameQuestion(const Item &taken, const Piece &keptFirstPiece)
{
    // A question is known by where it starts: the same box on the same frame of the same movie.
    // Its text may be corrected and its answer, tags and note differ, and it is still the one
    // question; another box is another question.
    const Piece &first = taken.question.front();
    return first.movie == keptFirstPiece.movie && first.frame == keptFirstPiece.frame
        && first.box == keptFirstPiece.box;
}

} // namespace notebook
