// A small writer of SWF movies: vector shapes with solid or JPEG bitmap fills and static text
// in an embedded font, placed one page a frame. Coordinates are pixels on the way in and twips (1/20 pixel) in the
// file.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace swf {

constexpr int kVersion = 6; // the oldest version that allows zlib compression

enum class Tag : std::uint16_t {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    SetBackgroundColor = 9,
    DoAction = 12,
    DefineBitsJPEG2 = 21,
    PlaceObject2 = 26,
    RemoveObject2 = 28,
    DefineText2 = 33,
    DefineFont2 = 48,
};

// A run of text on one baseline, in pixels.
struct PlacedText {
    QPointF baseline;
    qreal pixelSize = 0;
    QString text;
};

constexpr std::uint8_t kActionStop = 0x07;

class MovieWriter {
public:
    MovieWriter(int widthPx, int heightPx, QColor background);

    // A shape filling the path (even-odd fill, as glyph outlines need) with one colour.
    std::uint16_t defineShape(const QPainterPath &path, QColor fill);
    // A JPEG picture, and a rectangle filled with it.
    std::uint16_t defineJpeg(const QByteArray &jpeg);
    std::uint16_t defineBitmapRect(std::uint16_t bitmapId, QSizeF bitmapSize, const QRectF &rect);

    // An embedded font holding the outlines of the given characters in the font's family, each
    // under its UTF-16 code, so that a reader can find the text; glyph i is characters[i].
    // The characters in unnamed get codes of the private-use area instead (from U+E000 in their
    // order in characters), as converters give glyphs they cannot name: only their shapes tell.
    std::uint16_t defineFont(const QFont &font, const QString &characters, const QString &unnamed = {});
    // A run of text drawn into a picture (a JPEG at twice the pixel size), where it would stand
    // as text: a word only its picture shows.
    std::uint16_t defineTextPicture(const QFont &font, const PlacedText &run, QColor ink, QColor paper);
    // Static text set in such a font, one record for each run.
    std::uint16_t defineText(std::uint16_t fontId, const QFont &font, const QString &characters,
        const std::vector<PlacedText> &runs, QColor ink);

    void place(std::uint16_t characterId, std::uint16_t depth);
    void remove(std::uint16_t depth);
    // Ends the current frame with an action that stops the movie there.
    void stopAndShowFrame();

    // The whole file, zlib-compressed ("CWS") or plain ("FWS").
    std::string finish(bool compress) const;

private:
    void addTag(Tag tag, const std::string &body);

    int m_widthPx;
    int m_heightPx;
    std::string m_tags;
    std::uint16_t m_nextId = 1;
    std::uint16_t m_frames = 0;
};

} // namespace swf
