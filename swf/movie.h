// The parsed form of an SWF movie: header, dictionary of characters and the timelines that place them.
// A movie is parsed once and never changes; rendering reads it for any frame.
#pragma once

#include "swf/reader.h"

#include <QByteArray>
#include <QImage>
#include <QPainterPath>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

namespace swf {

struct Header {
    char compression = 'F'; // 'F' none, 'C' zlib, 'Z' LZMA
    int version = 0;
    uint32_t fileLength = 0;
    Rect stage;
    double frameRate = 0;
    int frameCount = 0;
};

enum class FillKind { Solid, Linear, Radial, Focal, Bitmap };

struct GradientStop {
    double ratio; // 0..1
    Rgba color;
};

struct Gradient {
    int spread = 0; // 0 pad, 1 reflect, 2 repeat
    int interpolation = 0; // 0 sRGB, 1 linear RGB
    double focalPoint = 0; // -1..1 along the x axis of the gradient square
    std::vector<GradientStop> stops;
};

struct FillStyle {
    FillKind kind = FillKind::Solid;
    Rgba color;
    QTransform matrix; // gradient square or bitmap pixels to shape twips
    Gradient gradient;
    uint16_t bitmapId = 0;
    bool repeat = true;
    bool smooth = true;
};

struct LineStyle {
    double width = 20; // twips
    Rgba color;
    std::optional<FillStyle> fill;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    double miterLimit = 3;
    bool noHScale = false, noVScale = false; // width kept when scaled along that axis
};

// One run of styles: its fills are drawn first, in style order, then its lines.
struct ShapeLayer {
    std::vector<std::pair<FillStyle, QPainterPath>> fills;
    std::vector<std::pair<LineStyle, QPainterPath>> lines;
};

// How a shape's fill edges joined into contours, for inspecting movies.
struct ShapeStats {
    size_t edges = 0;
    size_t reversedEdges = 0; // walked against their stored direction to close a contour
    size_t openContours = 0; // contours that never came back to their start
};

struct Shape {
    Rect bounds;
    std::vector<ShapeLayer> layers;
    ShapeStats stats;
};

// Shape records as read, before edges are joined into paths: what a morph interpolates.
struct Edge {
    QPointF from, control, to;
    bool curve = false;
};

// Edges drawn one after another with the same styles.
struct Segment {
    int fill0 = 0, fill1 = 0, line = 0; // 1-based style indices, 0 = none
    std::vector<Edge> edges;
};

struct StyleGroup {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<Segment> segments;
};

struct ShapeOutline {
    std::vector<StyleGroup> groups;
    bool winding = false; // non-zero rule instead of even-odd
};

// Start and end forms of a morph shape with edges and styles paired one to one.
struct MorphShape {
    Rect bounds;
    ShapeOutline start, end;
};

// A bitmap as stored in the file; its pixels are decoded when a frame first needs them.
struct PictureSource {
    int tagCode = 0;
    QByteArray data; // the tag after the character id (in the movie's body), led by the JPEG tables for DefineBits
    QSize size; // from the image header
};

// A shape as stored in the file; its paths are built when a frame first draws it.
struct ShapeDefinition {
    Rect bounds;
    int version = 1; // DefineShape..DefineShape4
    bool winding = false;
    QByteArray records; // style arrays and shape records, in the movie's body
};

struct Font {
    int version = 1; // DefineFont..DefineFont3
    std::string name;
    bool bold = false, italic = false;
    double emSquare = 1024; // glyph units per text height unit
    std::vector<QPainterPath> glyphs;
    std::vector<uint16_t> codes;
    std::unordered_map<uint16_t, size_t> glyphOfCode; // the first glyph of each code
    std::vector<int16_t> advances;
    int ascent = 0, descent = 0;
};

// Glyphs of one colour, each placed in text space (twips). Kept apart because filling many
// small paths is far quicker than one path spanning the whole text.
struct TextRun {
    std::vector<QPainterPath> glyphs;
    Rgba color;
};

// The glyphs of one text record, kept for reading the text back and for setting it in its font on
// paper: one font, one baseline, one colour.
struct TextRecord {
    uint16_t fontId = 0;
    double height = 0, y = 0;
    Rgba color;
    std::vector<std::pair<uint32_t, double>> glyphs; // glyph index and its x, in text space
};

struct Text {
    Rect bounds;
    QTransform matrix;
    std::vector<TextRun> runs;
    std::vector<TextRecord> records;
};

// Static text as stored in the file; its glyphs are laid out when a frame first draws or reads it.
struct TextDefinition {
    Rect bounds;
    int version = 1; // DefineText or DefineText2
    QByteArray records; // the tag after the character id, in the movie's body
};

struct EditText {
    Rect bounds;
    std::string text; // initial text; HTML markup already removed
    uint16_t fontId = 0;
    double height = 240;
    Rgba color;
    int align = 0; // 0 left, 1 right, 2 centre, 3 justify
    double leftMargin = 0, leading = 0;
    bool multiline = false, wordWrap = false, border = false, useOutlines = false;
};

struct PlaceObject {
    uint16_t depth = 0;
    bool move = false;
    std::optional<uint16_t> characterId;
    std::optional<QTransform> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<uint16_t> clipDepth;
    std::optional<bool> visible;
    std::optional<Rgba> background;
};

struct RemoveObject {
    uint16_t depth = 0;
};

using DisplayOp = std::variant<PlaceObject, RemoveObject>;

struct Frame {
    std::vector<DisplayOp> ops;
    bool stop = false; // its actions hold a stop action
    std::string label;
};

struct Timeline {
    std::vector<Frame> frames;
};

struct Sprite {
    Timeline timeline;
};

using Character = std::variant<ShapeDefinition, MorphShape, TextDefinition, EditText, Sprite>;

struct TagCount {
    int code;
    int count;
};

template <typename Key, typename Value> class LruCache;

// Decoded pictures are kept up to this many bytes unless the movie's owner says otherwise:
// some thirty scanned pages at the size they are read on screen.
constexpr size_t DefaultPictureBudget = 64u << 20;
// Built shapes, and laid-out texts, are each kept up to this many bytes of path.
constexpr size_t ShapeBudget = 16u << 20;
constexpr size_t TextBudget = 16u << 20;

class Movie {
public:
    Movie();
    Movie(Movie &&) noexcept;
    Movie &operator=(Movie &&) noexcept;
    ~Movie();

    // Throws ParseError when the header or the compressed body cannot be read. Broken tags
    // are skipped and noted in warnings(); everything readable is kept.
    static Movie parse(const QByteArray &file);

    const Header &header() const { return m_header; }
    Rgba background() const { return m_background; }
    int frameCount() const { return int(m_root.frames.size()); }
    const Timeline &timeline() const { return m_root; }
    const Character *character(uint16_t id) const;
    // The bitmap's pixels under the colour transform, decoded and transformed once and kept
    // within the picture budget; a null image when the movie has no such bitmap or it cannot
    // be decoded (see drawErrors()). reduction halves the picture that many times (see
    // reducedPictureSize), for a bitmap drawn small: less to keep, decode and transform.
    QImage picture(uint16_t id, const ColorTransform &cx = {}, int reduction = 0) const;
    bool pictureKept(uint16_t id, const ColorTransform &cx, int reduction = 0) const;
    const std::map<uint16_t, PictureSource> &pictures() const { return m_pictures; }
    void setPictureBudget(size_t bytes);
    size_t pictureBudget() const;
    size_t pictureBytes() const; // decoded pictures kept now

    // The shape's paths, built once and kept within ShapeBudget; null if they cannot be built
    // (see drawErrors()).
    std::shared_ptr<const Shape> shape(const ShapeDefinition &definition) const;
    // The text's glyphs laid out, once, and kept within TextBudget; null if they cannot be laid
    // out (see drawErrors()).
    std::shared_ptr<const Text> text(const TextDefinition &definition) const;
    // Gives the memory freed by dropping kept pictures, shapes and texts back to the system, which the
    // heap would otherwise hold on to; does nothing when nothing was dropped since the last call.
    void releaseDroppedMemory() const;
    const Font *font(uint16_t id) const;
    const std::map<uint16_t, std::shared_ptr<const Character>> &characters() const { return m_characters; }
    const std::vector<TagCount> &tagCounts() const { return m_tagCounts; }
    const std::vector<std::string> &warnings() const { return m_warnings; }
    // Bitmaps and shapes refused when first drawn, each once.
    std::vector<std::string> drawErrors() const;
    size_t characterCount() const { return m_characters.size(); }

private:
    friend class TagParser;

    Header m_header;
    QByteArray m_body; // the uncompressed movie, which stored pictures and shapes point into
    Rgba m_background {255, 255, 255, 255};
    Timeline m_root;
    std::map<uint16_t, std::shared_ptr<const Character>> m_characters;
    std::map<uint16_t, PictureSource> m_pictures;
    std::unique_ptr<LruCache<std::tuple<uint16_t, ColorTransform, int>, QImage>> m_pictureCache;
    std::unique_ptr<LruCache<const ShapeDefinition *, std::shared_ptr<const Shape>>> m_shapeCache;
    std::unique_ptr<LruCache<const TextDefinition *, std::shared_ptr<const Text>>> m_textCache;
    void noteDrawError(const std::string &what) const;

    struct DrawState;
    std::unique_ptr<DrawState> m_drawState; // shared by the threads that draw the movie
    std::map<uint16_t, std::shared_ptr<const Font>> m_fonts;
    std::vector<TagCount> m_tagCounts;
    std::vector<std::string> m_warnings;
};

// The name of a tag code for summaries ("DefineShape3"), or "Unknown".
const char *tagName(int code);

} // namespace swf
