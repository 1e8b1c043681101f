/*
 * Counts recognized readings per glyph: vote adds one to a reading's count and keeps its highest
 * confidence, and reading names the most counted reading only when the majority is clear.
 */
#include "swf/recognition/recognized.h"

#include <algorithm>

namespace swf::recognition {

std::optional<QString> MovieRecognition::reading(const GlyphKey &glyph) const
{
    auto it = votes.find(glyph);
    if (it == votes.end() || it->second.empty())
        return std::nullopt;
    int total = 0;
    for (const auto &[text, tally] : it->second)
        total += tally.count;
    const auto best = std::max_element(it->second.begin(), it->second.end(),
        [](const auto &a, const auto &b) { return a.second.count < b.second.count; });
    const Tally &tally = best->second;
    // For example, counts 2 and 1 give a total of 3, and 6 >= 6 makes it clear; counts 2 and 2
    // give 6 < 8, so nothing is named.
    const bool clear =
        total == 1 ? tally.confidence >= SeenOnceConfidence : tally.count >= 2 && tally.count * 3 >= total * 2;
    return clear ? std::optional<QString>(best->first) : std::nullopt;
}

void MovieRecognition::vote(const GlyphKey &glyph, const QString &text, float confidence)
{
    Tally &tally = votes[glyph][text];
    ++tally.count;
    tally.confidence = std::max(tally.confidence, confidence);
}

} // namespace swf::recognition
