// The notebook's rules on their own: which ratings count as lapses, and which items taken are a
// question kept already.
#include "client/core/notebook/policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using notebook::Item;
using notebook::Memory;
using notebook::Piece;
using notebook::Rating;

// Whether the item was reviewed before is read from the memory before the review. A fresh Memory
// makes even Again no lapse, while for a learnt item only Again is one.
TEST(NotebookPolicyTest, OnlyAgainOnAnItemReviewedBeforeIsALapse)
{
    const Memory fresh;
    // The third field is a review time in epoch seconds.
    const Memory learnt {4.5, 5.0, 1700000000};
    struct Case {
        const char *name;
        Memory before;
        Rating rating;
        bool lapse;
    };
    const std::vector<Case> cases {
        {"again on a new item", fresh, Rating::Again, false},
        {"good on a new item", fresh, Rating::Good, false},
        {"again on a learnt item", learnt, Rating::Again, true},
        {"hard on a learnt item", learnt, Rating::Hard, false},
        {"good on a learnt item", learnt, Rating::Good, false},
        {"easy on a learnt item", learnt, Rating::Easy, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(notebook::countsAsLapse(c.before, c.rating), c.lapse) << c.name;
}

// isSameQuestion looks only at the taken item's first question piece. Its text and any extra
// pieces do not matter, but another movie or frame, or a box moved or grown by one unit, makes a
// different question. So does the kept place appearing only as a later piece.
TEST(NotebookPolicyTest, AQuestionIsKnownByTheMovieFrameAndBoxOfItsFirstPiece)
{
    const QString movie(64, 'a');
    const Piece kept {movie, 2, QRect(400, 1200, 9000, 3000), QStringLiteral("1．下列各数中最小的是")};
    // Builds an item from a first piece followed by any further pieces; only question pieces are
    // set.
    auto taking = [&](Piece first, std::vector<Piece> more = {}) {
        Item item;
        item.question.push_back(std::move(first));
        for (Piece &piece : more)
            item.question.push_back(std::move(piece));
        return item;
    };
    struct Case {
        const char *name;
        Item taken;
        bool same;
    };
    const std::vector<Case> cases {
        {"the same place", taking(kept), true},
        {"its text corrected", taking({movie, 2, kept.box, QStringLiteral("1. 下列各数中最小的是")}), true},
        {"a piece more", taking(kept, {{movie, 3, QRect(0, 0, 10, 10), {}}}), true},
        {"another movie", taking({QString(64, 'b'), 2, kept.box, kept.text}), false},
        {"another frame", taking({movie, 3, kept.box, kept.text}), false},
        {"moved right", taking({movie, 2, kept.box.translated(1, 0), kept.text}), false},
        {"moved down", taking({movie, 2, kept.box.translated(0, 1), kept.text}), false},
        {"wider", taking({movie, 2, kept.box.adjusted(0, 0, 1, 0), kept.text}), false},
        {"taller", taking({movie, 2, kept.box.adjusted(0, 0, 0, 1), kept.text}), false},
        {"its second piece there", taking({movie, 1, QRect(0, 0, 10, 10), {}}, {kept}), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(notebook::isSameQuestion(c.taken, kept), c.same) << c.name;
}

} // namespace
