/*
 * Turns an SWF body into a Movie and builds its drawable parts lazily. Movie::parse opens the
 * container, keeps the uncompressed body, reads the stage header and hands the tags to TagParser.
 * Control tags become display operations in the current frame; definition tags fill the
 * dictionaries of characters, pictures and fonts; a tag that fails to read becomes a warning and
 * parsing goes on. Shapes and texts keep only their raw records, which point into the body;
 * shape(), text() and picture() build them on first use through byte-budgeted LRU caches and note
 * each failure in a draw state shared by drawing threads.
 */
#include "swf/movie.h"

#include "swf/bitmap.h"
#include "swf/container.h"
#include "swf/lrucache.h"
#include "swf/shape.h"
#include "swf/text.h"

#include <atomic>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace swf {

namespace {

// Bounds on what one movie may make, whatever its tags claim.
constexpr size_t MaxPathElements = 16u << 20;
// Path elements one text may lay out: many pages of dense text.
constexpr size_t MaxTextElements = 2u << 20;

// Codes of the tags this parser acts on; tagName below also names codes that are only counted.
enum TagCode {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    PlaceObjectTag = 4,
    RemoveObjectTag = 5,
    DefineBits = 6,
    JPEGTables = 8,
    SetBackgroundColor = 9,
    DefineFont = 10,
    DefineFontInfo = 13,
    DefineText = 11,
    DoAction = 12,
    DefineBitsLossless = 20,
    DefineBitsJPEG2 = 21,
    DefineShape2 = 22,
    PlaceObject2 = 26,
    RemoveObject2 = 28,
    DefineShape3 = 32,
    DefineText2 = 33,
    DefineBitsJPEG3 = 35,
    DefineBitsLossless2 = 36,
    DefineEditText = 37,
    DefineSprite = 39,
    FrameLabel = 43,
    DefineMorphShape = 46,
    DefineFont2 = 48,
    DefineFontInfo2 = 62,
    PlaceObject3 = 70,
    DefineFont3 = 75,
    DefineShape4 = 83,
    DefineMorphShape2 = 84,
    DefineBitsJPEG4 = 90,
};

// Bits of the first flag byte of PlaceObject2 and PlaceObject3.
constexpr int PlaceMove = 0x01;
constexpr int PlaceHasCharacter = 0x02;
constexpr int PlaceHasMatrix = 0x04;
constexpr int PlaceHasColorTransform = 0x08;
constexpr int PlaceHasRatio = 0x10;
constexpr int PlaceHasName = 0x20;
constexpr int PlaceHasClipDepth = 0x40;

// Bits of the second flag byte, present only in PlaceObject3.
constexpr int Place3HasFilters = 0x01;
constexpr int Place3HasBlendMode = 0x02;
constexpr int Place3HasCacheAsBitmap = 0x04;
constexpr int Place3HasClassName = 0x08;
constexpr int Place3HasImage = 0x10;
constexpr int Place3HasVisible = 0x20;
constexpr int Place3OpaqueBackground = 0x40;

constexpr uint8_t ActionStop = 0x07;

// Walks action records: code 0 ends the list, and a code with the high bit set carries a u16
// payload length that is skipped. For example, 0x81 0x02 0x00 b b 0x07 skips two payload bytes,
// then finds Stop and returns true. The reader is taken by copy, so the caller's position does not
// move.
bool actionsHoldStop(Reader r)
{
    while (!r.atEnd()) {
        uint8_t code = r.u8();
        if (code == 0)
            break;
        if (code == ActionStop)
            return true;
        if (code >= 0x80)
            r.skip(r.u16());
    }
    return false;
}

// Filters play no part in drawing, so each is only skipped by its body size. Gradient filters grow
// by 5 bytes per colour (3 colours skip 34 bytes), and convolution by 4 bytes per matrix cell. An
// unknown id throws, and parseTimeline turns that into a warning and drops the rest of the tag.
void skipFilters(Reader &r)
{
    int count = r.u8();
    for (int i = 0; i < count; ++i) {
        int id = r.u8();
        switch (id) {
        case 0:
            r.skip(23);
            break; // drop shadow
        case 1:
            r.skip(9);
            break; // blur
        case 2:
            r.skip(15);
            break; // glow
        case 3:
            r.skip(27);
            break; // bevel
        case 4: // gradient glow
        case 7: { // gradient bevel
            size_t colors = r.u8();
            r.skip(colors * 5 + 19);
            break;
        }
        case 5: { // convolution
            size_t w = r.u8(), h = r.u8();
            r.skip(8 + 4 * w * h + 5);
            break;
        }
        case 6:
            r.skip(80);
            break; // colour matrix
        default:
            throw ParseError("unknown filter " + std::to_string(id));
        }
    }
}

// The first PlaceObject form always names a character and a matrix; its colour transform, without
// alpha, is read only when the tag has bytes left.
PlaceObject readPlaceObject1(Reader &r)
{
    PlaceObject p;
    p.characterId = r.u16();
    p.depth = r.u16();
    p.matrix = r.matrix();
    if (!r.atEnd())
        p.colorTransform = r.colorTransform(false);
    return p;
}

// Fields are read in the order their flags list them, so skipping a flagged field instead of
// reading it would misalign every later one.
PlaceObject readPlaceObject23(Reader &r, int version)
{
    PlaceObject p;
    int flags = r.u8();
    int flags3 = version == 3 ? r.u8() : 0;
    p.depth = r.u16();
    p.move = flags & PlaceMove;
    // The class name precedes the character id; it is read and discarded only to stay aligned.
    if ((flags3 & Place3HasClassName) || ((flags3 & Place3HasImage) && (flags & PlaceHasCharacter)))
        r.cstring();
    if (flags & PlaceHasCharacter)
        p.characterId = r.u16();
    if (flags & PlaceHasMatrix)
        p.matrix = r.matrix();
    if (flags & PlaceHasColorTransform)
        p.colorTransform = r.colorTransform(true);
    if (flags & PlaceHasRatio)
        p.ratio = r.u16();
    // The instance name is read only to move past it.
    if (flags & PlaceHasName)
        r.cstring();
    if (flags & PlaceHasClipDepth)
        p.clipDepth = r.u16();
    if (flags3 & Place3HasFilters)
        skipFilters(r);
    // Blend mode and cache-as-bitmap bytes are read and dropped.
    if (flags3 & Place3HasBlendMode)
        r.u8();
    if (flags3 & Place3HasCacheAsBitmap)
        r.u8();
    if (flags3 & Place3HasVisible)
        p.visible = r.u8() != 0;
    if (flags3 & Place3OpaqueBackground)
        p.background = r.rgba();
    return p;
}

} // namespace

// Fills a Movie, as its friend, from a tag stream. JPEG tables and the edge budget are kept across
// tags because later tags depend on them.
class TagParser {
public:
    explicit TagParser(Movie &movie)
        : m(movie)
    {
    }

    // Ops gather in one Frame until ShowFrame pushes it, so a frame holds every operation since
    // the previous ShowFrame.
    void parseTimeline(Reader &r, Timeline &timeline, bool inSprite)
    {
        Frame frame;
        while (!r.atEnd()) {
            if (r.remaining() < 2) {
                warn(End, "tag header cut short");
                break;
            }
            // The upper ten bits are the code and the lower six the length; a length of 0x3F means
            // a u32 length follows. For example, 0x0043 gives code 1 and length 3.
            uint16_t head = r.u16();
            int code = head >> 6;
            size_t length = head & 0x3F;
            if (length == 0x3F) {
                if (r.remaining() < 4) {
                    warn(code, "tag header cut short");
                    break;
                }
                length = r.u32();
            }
            // A length past the end is cut to what remains, so the last tag is still read as far
            // as it goes.
            if (length > r.remaining()) {
                warn(code, "tag runs past the end of the file");
                length = r.remaining();
            }
            // Handlers read only from body, so a handler that stops early or runs short cannot
            // shift where the next tag header is read.
            Reader body = r.sub(length);
            // Every tag is counted, End and ShowFrame included, before it is acted on.
            count(code);
            if (code == End)
                break;
            if (code == ShowFrame) {
                timeline.frames.push_back(std::move(frame));
                frame = Frame();
                continue;
            }
            try {
                // Inside a sprite, definition tags are ignored; only control tags build its
                // timeline.
                if (!controlTag(code, body, frame) && !inSprite)
                    definitionTag(code, body);
            } catch (const ParseError &e) {
                // One broken tag costs only that tag; the loop goes on with the next header.
                warn(code, e.what());
            }
        }
        // A last frame with no ShowFrame is kept only if it places, removes or stops; a frame with
        // only a label is dropped.
        if (!frame.ops.empty() || frame.stop)
            timeline.frames.push_back(std::move(frame));
    }

private:
    // Warnings read like "PlaceObject2 (26): unknown filter 9".
    void warn(int code, const std::string &what)
    {
        m.m_warnings.push_back(std::string(tagName(code)) + " (" + std::to_string(code) + "): " + what);
    }

    // A linear search over the codes seen so far, so counts stay in order of first appearance.
    void count(int code)
    {
        for (TagCount &c : m.m_tagCounts) {
            if (c.code == code) {
                ++c.count;
                return;
            }
        }
        m.m_tagCounts.push_back({code, 1});
    }

    // Tags that make up a timeline, allowed in sprites too.
    bool controlTag(int code, Reader &r, Frame &frame)
    {
        // Returns true when the tag was handled here, so definitionTag is not tried as well.
        switch (code) {
        case PlaceObjectTag:
            frame.ops.emplace_back(readPlaceObject1(r));
            return true;
        case PlaceObject2:
            frame.ops.emplace_back(readPlaceObject23(r, 2));
            return true;
        case PlaceObject3:
            frame.ops.emplace_back(readPlaceObject23(r, 3));
            return true;
        case RemoveObjectTag:
            // The first RemoveObject form leads with a character id, which is skipped; only the
            // depth is kept.
            r.u16();
            frame.ops.emplace_back(RemoveObject {r.u16()});
            return true;
        case RemoveObject2:
            frame.ops.emplace_back(RemoveObject {r.u16()});
            return true;
        case DoAction:
            // A frame may hold several DoAction tags; any one with a Stop makes the frame stop.
            frame.stop = frame.stop || actionsHoldStop(r);
            return true;
        case FrameLabel:
            frame.label = r.cstring();
            return true;
        default:
            return false;
        }
    }

    void definitionTag(int code, Reader &r)
    {
        switch (code) {
        case SetBackgroundColor:
            m.m_background = r.rgb();
            return;
        case DefineShape:
            return defineShape(r, 1);
        case DefineShape2:
            return defineShape(r, 2);
        case DefineShape3:
            return defineShape(r, 3);
        case DefineShape4:
            return defineShape(r, 4);
        case DefineMorphShape:
        case DefineMorphShape2: {
            uint16_t id = r.u16();
            // Morph shapes are read whole at definition time and draw from the parser's shared
            // edge budget.
            return define(id, readMorphShape(r, code == DefineMorphShape ? 1 : 2, m_edges));
        }
        case JPEGTables:
            // The tables are copied and kept for the DefineBits tags that follow; a DefineBits
            // read before any JPEGTables gets empty tables.
            m_jpegTables = QByteArray(reinterpret_cast<const char *>(r.cursor()), qsizetype(r.remaining()));
            return;
        case DefineBits:
        case DefineBitsJPEG2:
        case DefineBitsJPEG3:
        case DefineBitsJPEG4:
        case DefineBitsLossless:
        case DefineBitsLossless2: {
            uint16_t id = r.u16();
            // emplace leaves an id that was already defined unchanged, so the first picture of an
            // id wins.
            m.m_pictures.emplace(id, readPicture(r, code, m_jpegTables));
            return;
        }
        case DefineFont:
        case DefineFont2:
        case DefineFont3:
            return defineFont(r, code == DefineFont ? 1 : code == DefineFont2 ? 2 : 3);
        case DefineFontInfo:
        case DefineFontInfo2:
            return defineFontInfo(r, code == DefineFontInfo ? 1 : 2);
        case DefineText:
        case DefineText2:
            return defineText(r, code == DefineText ? 1 : 2);
        case DefineEditText: {
            uint16_t id = r.u16();
            return define(id, readEditText(r, m.m_header.version));
        }
        case DefineSprite:
            return defineSprite(r);
        default:
            // Unrecognised codes are ignored here but still appear in the tag counts.
            return; // everything else (scripts, metadata, sounds...) plays no part in drawing
        }
    }

    // Like the pictures, a character id defined twice keeps its first definition.
    template <typename T> void define(uint16_t id, T &&value)
    {
        m.m_characters.emplace(id, std::make_shared<const Character>(std::forward<T>(value)));
    }

    void spendElements(size_t elements)
    {
        if (elements > MaxPathElements - m_pathElements)
            throw ParseError("movie too complex: path elements exceed the limit");
        m_pathElements += elements;
    }

    // Only the stored records are kept; their edges are read and counted when first drawn.
    void defineShape(Reader &r, int version)
    {
        // DefineShape4 adds edge bounds and a flag byte whose 0x04 bit selects the non-zero rule.
        uint16_t id = r.u16();
        ShapeDefinition shape;
        shape.bounds = r.rect();
        shape.version = version;
        if (version == 4) {
            r.rect(); // edge bounds
            shape.winding = r.u8() & 0x04;
        }
        // fromRawData does not copy: the records point into m_body, which the movie keeps for its
        // whole life.
        shape.records = QByteArray::fromRawData(reinterpret_cast<const char *>(r.cursor()), qsizetype(r.remaining()));
        define(id, std::move(shape));
    }

    void defineFont(Reader &r, int version)
    {
        uint16_t id = r.u16();
        Font font = readFont(r, version, m_edges);
        m.m_fonts.emplace(id, std::make_shared<const Font>(std::move(font)));
    }

    void defineFontInfo(Reader &r, int version)
    {
        // Fonts are shared as const, so the info is added to a copy that then replaces the stored
        // pointer; anyone still holding the old font keeps the old one.
        auto it = m.m_fonts.find(r.u16());
        if (it == m.m_fonts.end())
            throw ParseError("font information for a missing font");
        Font font = *it->second;
        readFontInfo(r, version, font);
        it->second = std::make_shared<const Font>(std::move(font));
    }

    // Only the stored records are kept; the glyphs are laid out when first drawn.
    void defineText(Reader &r, int version)
    {
        uint16_t id = r.u16();
        TextDefinition text;
        text.version = version;
        // The records are taken before the bounds are read, so they begin with the bounds
        // rectangle too.
        text.records = QByteArray::fromRawData(reinterpret_cast<const char *>(r.cursor()), qsizetype(r.remaining()));
        text.bounds = r.rect();
        define(id, std::move(text));
    }

    void defineSprite(Reader &r)
    {
        uint16_t id = r.u16();
        r.u16(); // frame count: the frames are counted as they come
        Sprite sprite;
        // A sprite's frames are read by the same loop, with definition tags ignored.
        parseTimeline(r, sprite.timeline, true);
        define(id, std::move(sprite));
    }

    Movie &m;
    QByteArray m_jpegTables;
    EdgeBudget m_edges;
    size_t m_pathElements = 0;
};

// Everything the movie keeps is read here; it does not change after this returns.
Movie Movie::parse(const QByteArray &file)
{
    Container container = openContainer(file);
    Movie movie;
    movie.m_header.compression = container.compression;
    movie.m_header.version = container.version;
    movie.m_header.fileLength = container.fileLength;
    // Pictures and shapes keep pointing into the body: the movie holds it for as long as it lives.
    movie.m_body = std::move(container.body);
    Reader r(reinterpret_cast<const uint8_t *>(movie.m_body.constData()), size_t(movie.m_body.size()));
    movie.m_header.stage = r.rect();
    // The rate is 8.8 fixed point: 6144 / 256 gives 24 frames a second.
    movie.m_header.frameRate = r.u16() / 256.0;
    movie.m_header.frameCount = r.u16();
    TagParser(movie).parseTimeline(r, movie.m_root, false);
    return movie;
}

const Character *Movie::character(uint16_t id) const
{
    auto it = m_characters.find(id);
    return it == m_characters.end() ? nullptr : it->second.get();
}

// Held behind a pointer so that Movie can still be moved although a mutex and an atomic cannot.
struct Movie::DrawState {
    std::mutex mutex;
    std::vector<std::string> errors;
    std::atomic<size_t> droppedReleased {0}; // cache entries dropped when memory was last released
};

// The caches start empty, with the default budgets; pictures are decoded only when first asked
// for.
Movie::Movie()
    : m_pictureCache(
        std::make_unique<LruCache<std::tuple<uint16_t, ColorTransform, int>, QImage>>(DefaultPictureBudget))
    , m_shapeCache(std::make_unique<LruCache<const ShapeDefinition *, std::shared_ptr<const Shape>>>(ShapeBudget))
    , m_textCache(std::make_unique<LruCache<const TextDefinition *, std::shared_ptr<const Text>>>(TextBudget))
    , m_drawState(std::make_unique<DrawState>())
{
}

Movie::Movie(Movie &&) noexcept = default;
Movie &Movie::operator=(Movie &&) noexcept = default;
Movie::~Movie() = default;

// Pictures are cached per id, colour transform and reduction.
QImage Movie::picture(uint16_t id, const ColorTransform &cx, int reduction) const
{
    auto source = m_pictures.find(id);
    if (source == m_pictures.end())
        return {};
    return m_pictureCache->get({id, cx, reduction}, [&]() -> std::pair<QImage, size_t> {
        QImage image;
        try {
            // A transformed picture starts from the untransformed one, fetched through the same
            // cache; the recursive mutex lets make() call back in.
            image = cx.isIdentity() ? decodePicture(source->second, reduction)
                                    : colourTransformed(picture(id, {}, reduction), cx);
        } catch (const ParseError &e) {
            noteDrawError("bitmap " + std::to_string(id) + ": " + e.what());
        }
        // A failed decode gives a null image of zero bytes, which is kept, so the error is noted
        // only once.
        return {image, size_t(image.sizeInBytes())};
    });
}

// Looks without decoding and without making the entry more recent.
bool Movie::pictureKept(uint16_t id, const ColorTransform &cx, int reduction) const
{
    return m_pictureCache->contains({id, cx, reduction});
}

void Movie::setPictureBudget(size_t bytes)
{
    m_pictureCache->setBudget(bytes);
}

size_t Movie::pictureBudget() const
{
    return m_pictureCache->budget();
}

size_t Movie::pictureBytes() const
{
    return m_pictureCache->usedBytes();
}

void Movie::noteDrawError(const std::string &what) const
{
    std::lock_guard lock(m_drawState->mutex);
    m_drawState->errors.push_back(what);
}

std::vector<std::string> Movie::drawErrors() const
{
    std::lock_guard lock(m_drawState->mutex);
    return m_drawState->errors;
}

std::shared_ptr<const Shape> Movie::shape(const ShapeDefinition &definition) const
{
    // Keyed by the definition's address, which stays valid while its character lives in the movie.
    return m_shapeCache->get(&definition, [&]() -> std::pair<std::shared_ptr<const Shape>, size_t> {
        Reader r(reinterpret_cast<const uint8_t *>(definition.records.constData()), size_t(definition.records.size()));
        // Each shape gets a fresh edge budget, separate from the parser's.
        EdgeBudget budget;
        ShapeOutline outline;
        try {
            outline = readShapeOutline(r, definition.version, budget);
        } catch (const ParseError &e) {
            noteDrawError("shape: " + std::string(e.what()));
            return {nullptr, 0}; // kept, so that it is not read again
        }
        outline.winding = definition.winding;
        auto shape = std::make_shared<Shape>(buildShape(outline));
        shape->bounds = definition.bounds;
        size_t elements = 0;
        for (const ShapeLayer &layer : shape->layers) {
            for (const auto &fill : layer.fills)
                elements += size_t(fill.second.elementCount());
            for (const auto &line : layer.lines)
                elements += size_t(line.second.elementCount());
        }
        // The cost counted is the Shape plus its path elements; for example, 1000 elements cost
        // sizeof(Shape) + 1000 × sizeof(QPainterPath::Element).
        return {shape, sizeof(Shape) + elements * sizeof(QPainterPath::Element)};
    });
}

std::shared_ptr<const Text> Movie::text(const TextDefinition &definition) const
{
    return m_textCache->get(&definition, [&]() -> std::pair<std::shared_ptr<const Text>, size_t> {
        Reader r(reinterpret_cast<const uint8_t *>(definition.records.constData()), size_t(definition.records.size()));
        std::shared_ptr<const Text> text;
        try {
            // Fonts are looked up in this movie; MaxTextElements caps how many path elements one
            // text may lay out.
            text = std::make_shared<const Text>(readText(
                r, definition.version, [this](uint16_t fontId) { return font(fontId); }, MaxTextElements));
        } catch (const ParseError &e) {
            noteDrawError("text: " + std::string(e.what()));
            return {nullptr, 0}; // kept, so that it is not read again
        }
        size_t elements = 0;
        for (const TextRun &run : text->runs) {
            for (const QPainterPath &glyph : run.glyphs)
                elements += size_t(glyph.elementCount());
        }
        return {text, sizeof(Text) + elements * sizeof(QPainterPath::Element)};
    });
}

void Movie::releaseDroppedMemory() const
{
    // The three caches' drops since creation are summed; exchange stores the total and returns the
    // one seen last time. If 5 entries had been dropped and the last call also saw 5, nothing new
    // was dropped and the heap is left alone.
    const size_t dropped = m_pictureCache->droppedCount() + m_shapeCache->droppedCount() + m_textCache->droppedCount();
    if (m_drawState->droppedReleased.exchange(dropped) == dropped)
        return;
#ifdef __GLIBC__
    // On glibc this hands freed heap pages back to the system; elsewhere the call only records the
    // count.
    malloc_trim(0);
#endif
}

const Font *Movie::font(uint16_t id) const
{
    auto it = m_fonts.find(id);
    return it == m_fonts.end() ? nullptr : it->second.get();
}

// Names more codes than the parser acts on, so that summaries can show tags that were only
// counted.
const char *tagName(int code)
{
    switch (code) {
    case 0:
        return "End";
    case 1:
        return "ShowFrame";
    case 2:
        return "DefineShape";
    case 4:
        return "PlaceObject";
    case 5:
        return "RemoveObject";
    case 6:
        return "DefineBits";
    case 7:
        return "DefineButton";
    case 8:
        return "JPEGTables";
    case 9:
        return "SetBackgroundColor";
    case 10:
        return "DefineFont";
    case 11:
        return "DefineText";
    case 12:
        return "DoAction";
    case 13:
        return "DefineFontInfo";
    case 14:
        return "DefineSound";
    case 15:
        return "StartSound";
    case 18:
        return "SoundStreamHead";
    case 19:
        return "SoundStreamBlock";
    case 20:
        return "DefineBitsLossless";
    case 21:
        return "DefineBitsJPEG2";
    case 22:
        return "DefineShape2";
    case 24:
        return "Protect";
    case 26:
        return "PlaceObject2";
    case 28:
        return "RemoveObject2";
    case 32:
        return "DefineShape3";
    case 33:
        return "DefineText2";
    case 34:
        return "DefineButton2";
    case 35:
        return "DefineBitsJPEG3";
    case 36:
        return "DefineBitsLossless2";
    case 37:
        return "DefineEditText";
    case 39:
        return "DefineSprite";
    case 43:
        return "FrameLabel";
    case 45:
        return "SoundStreamHead2";
    case 46:
        return "DefineMorphShape";
    case 48:
        return "DefineFont2";
    case 56:
        return "ExportAssets";
    case 59:
        return "DoInitAction";
    case 62:
        return "DefineFontInfo2";
    case 65:
        return "ScriptLimits";
    case 69:
        return "FileAttributes";
    case 70:
        return "PlaceObject3";
    case 73:
        return "DefineFontAlignZones";
    case 74:
        return "CSMTextSettings";
    case 75:
        return "DefineFont3";
    case 76:
        return "SymbolClass";
    case 77:
        return "Metadata";
    case 82:
        return "DoABC";
    case 83:
        return "DefineShape4";
    case 84:
        return "DefineMorphShape2";
    case 86:
        return "DefineSceneAndFrameLabelData";
    case 88:
        return "DefineFontName";
    case 90:
        return "DefineBitsJPEG4";
    case 91:
        return "DefineFont4";
    default:
        return "Unknown";
    }
}

} // namespace swf
