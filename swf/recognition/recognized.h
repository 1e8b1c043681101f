// What recognition learned of one movie: votes for the glyphs that have no real code, and the
// words read in pictures, page by page. This is what the cache keeps.
#pragma once

#include "swf/pagetext.h"

#include <QRectF>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace swf::recognition {

// How often one reading of a glyph was recognized, and the best confidence it had.
struct Tally {
    int count = 0;
    float confidence = 0; // 0..100
    bool operator==(const Tally &) const = default;
};

// A character read in a picture, where it is drawn on the stage.
struct PictureChar {
    QString text;
    QRectF box; // stage twips
    double baseline = 0, height = 0;
    bool operator==(const PictureChar &) const = default;
};

// A glyph seen once is named only at this confidence or above.
constexpr float SeenOnceConfidence = 90;

struct MovieRecognition {
    std::map<GlyphKey, std::map<QString, Tally>> votes;
    std::map<int, std::vector<PictureChar>> pictureChars; // by frame
    std::set<int> readFrames; // recognized, their votes counted

    // The reading a clear majority of the glyph's recognized occurrences agree on: at least two
    // of them and two thirds of all; a glyph recognized once only when the recognizer was sure.
    std::optional<QString> reading(const GlyphKey &glyph) const;
    void vote(const GlyphKey &glyph, const QString &text, float confidence);
    bool operator==(const MovieRecognition &) const = default;
};

} // namespace swf::recognition
