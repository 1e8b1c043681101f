/*
 * Parses the font and text tags into Font, Text and EditText values and lays glyph outlines out
 * for drawing. readFont builds one glyph per offset-table entry and indexes codes to glyphs.
 * readFontInfo later replaces the codes and rebuilds that index. readText and layoutEmbeddedText
 * scale each glyph by height over the em square and place it at a running pen position, while one
 * EdgeBudget caps the edges all outlines spend.
 */
#include "swf/text.h"

#include "swf/shape.h"

#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>

namespace swf {
namespace {

constexpr int FontHasLayout = 0x80;
constexpr int FontWideOffsets = 0x08;
constexpr int FontWideCodes = 0x04;
constexpr int FontItalic = 0x02;
constexpr int FontBold = 0x01;

// A glyph that cannot be read stays empty; the rest of the font is still usable.
QPainterPath glyphAt(const uint8_t *base, size_t tableSize, size_t begin, size_t end, EdgeBudget &budget)
{
    // An offset past the table, or one not below the next, gives an empty glyph, so indices still
    // line up with codes.
    if (begin >= end || end > tableSize)
        return {};
    try {
        Reader glyph(base + begin, end - begin);
        return readGlyph(glyph, budget);
    } catch (const ParseError &) {
        return {};
    }
}

void readGlyphTable(const uint8_t *base, size_t tableSize, const std::vector<size_t> &offsets, size_t tableEnd,
    Font &font, EdgeBudget &budget)
{
    font.glyphs.reserve(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        // Each glyph ends where the next begins and the last ends at tableEnd; one path is pushed
        // per offset, so glyph i keeps index i.
        size_t end = i + 1 < offsets.size() ? offsets[i + 1] : tableEnd;
        font.glyphs.push_back(glyphAt(base, tableSize, offsets[i], end, budget));
    }
}

Font readFont1(Reader &r, EdgeBudget &budget)
{
    Font font;
    const uint8_t *base = r.cursor();
    const size_t size = r.remaining();
    // The first offset is also the length of the offset table, two bytes per glyph: a first offset
    // of 6 means three glyphs.
    size_t count = r.u16() / 2;
    r.requireItems(count == 0 ? 0 : count - 1, 2);
    // The first offset was consumed by u16 above, so it is read again from base; all offsets count
    // from base, the table's start.
    std::vector<size_t> offsets {count ? size_t(base[0] | base[1] << 8) : 0};
    for (size_t i = 1; i < count; ++i)
        offsets.push_back(r.u16());
    if (count)
        readGlyphTable(base, size, offsets, size, font, budget);
    return font;
}

Font readFont23(Reader &r, int version, EdgeBudget &budget)
{
    Font font;
    // DefineFont3 outlines use a 20480-unit em, so a 240-twip height scales by 240/20480 rather
    // than 240/1024.
    font.emSquare = version == 3 ? 1024 * 20 : 1024;
    int flags = r.u8();
    font.bold = flags & FontBold;
    font.italic = flags & FontItalic;
    r.u8(); // language
    size_t nameLength = r.u8();
    Reader name = r.sub(nameLength);
    font.name.assign(reinterpret_cast<const char *>(name.cursor()), nameLength);
    size_t count = r.u16();
    const bool wide = flags & FontWideOffsets;
    r.requireItems(count + 1, wide ? 4 : 2);
    // Offsets count from here, the start of the offset table, and the glyph table ends at the
    // code-table offset.
    const uint8_t *base = r.cursor();
    const size_t size = r.remaining();
    std::vector<size_t> offsets;
    offsets.reserve(count);
    for (size_t i = 0; i < count; ++i)
        offsets.push_back(wide ? r.u32() : r.u16());
    size_t codeTable = wide ? r.u32() : r.u16();
    readGlyphTable(base, size, offsets, codeTable, font, budget);
    // A code table past the tag leaves glyphs but no codes, so no character maps to a glyph.
    if (codeTable > size)
        return font;
    Reader rest(base + codeTable, size - codeTable);
    const bool wideCodes = flags & FontWideCodes;
    rest.requireItems(count, wideCodes ? 2 : 1);
    for (size_t i = 0; i < count; ++i)
        font.codes.push_back(wideCodes ? rest.u16() : rest.u8());
    // Ascent, descent and leading come first, then one advance per glyph; anything after the
    // advances is left unread.
    if (flags & FontHasLayout) {
        font.ascent = rest.s16();
        font.descent = rest.s16();
        rest.s16(); // leading
        rest.requireItems(count, 2);
        for (size_t i = 0; i < count; ++i)
            font.advances.push_back(rest.s16());
    }
    return font;
}

Rgba textColor(Reader &r, int version)
{
    return version >= 2 ? r.rgba() : r.rgb();
}

QString plainFromHtml(QString html)
{
    // Line breaks and paragraph ends become newlines before all tags are stripped, so paragraphs
    // keep their own lines.
    static const QRegularExpression breaks(
        QStringLiteral("<(br|/p)\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    html.replace(breaks, QStringLiteral("\n"));
    html.remove(tags);
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // &amp; goes last so an escaped entity stays literal: &amp;lt; becomes &lt;, not <.
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.trimmed();
}

void indexCodes(Font &font)
{
    font.glyphOfCode.clear();
    // Only pairs both lists hold are mapped, and emplace keeps the first glyph when a code
    // repeats, so every mapped index is below glyphs.size().
    for (size_t i = 0; i < font.codes.size() && i < font.glyphs.size(); ++i)
        font.glyphOfCode.emplace(font.codes[i], i);
}

} // namespace

// Reads at most one code per glyph already read, stopping at the tag's end, so a font with no
// glyphs gets no codes.
void readFontInfo(Reader &r, int version, Font &font)
{
    size_t nameLength = r.u8();
    Reader name = r.sub(nameLength);
    font.name.assign(reinterpret_cast<const char *>(name.cursor()), nameLength);
    int flags = r.u8();
    font.italic = flags & FontItalic;
    font.bold = flags & FontBold;
    if (version == 2)
        r.u8(); // language
    const bool wideCodes = flags & FontWideCodes;
    font.codes.clear();
    for (size_t i = 0; i < font.glyphs.size() && !r.atEnd(); ++i)
        font.codes.push_back(wideCodes ? r.u16() : r.u8());
    indexCodes(font);
}

QString characterOf(const Font &font, uint16_t code, int movieVersion)
{
    // From movie version 6, and in any DefineFont3 font, a code is one UTF-16 unit used as is.
    if (movieVersion >= 6 || font.version == 3)
        return QString(QChar(char16_t(code)));
    // Older movies store the author's code page: GBK, one byte or a lead and a trail byte.
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    // A code above 0xFF is two bytes, high byte first; 0x41 is one byte and gives A.
    QByteArrayView view = code > 0xFF ? QByteArrayView(bytes, 2) : QByteArrayView(bytes + 1, 1);
    return QStringDecoder("GB18030").decode(view);
}

Font readFont(Reader &r, int version, EdgeBudget &budget)
{
    // A version 1 font has no codes until readFontInfo supplies them, so its code index starts
    // empty.
    Font font = version == 1 ? readFont1(r, budget) : readFont23(r, version, budget);
    font.version = version;
    indexCodes(font);
    return font;
}

Text readText(Reader &r, int version, const FontLookup &fonts, size_t maxElements)
{
    Text text;
    text.bounds = r.rect();
    text.matrix = r.matrix();
    // Wider fields would not fit the 32-bit index and advance they are read into.
    int glyphBits = r.u8();
    int advanceBits = r.u8();
    if (glyphBits > 32 || advanceBits > 32)
        throw ParseError("glyph or advance bits above 32");
    const Font *font = nullptr;
    double height = 0, x = 0, y = 0;
    Rgba color {0, 0, 0, 255};
    size_t elements = 0;
    uint16_t fontId = 0;
    for (;;) {
        // Optional fields follow in the order font id, color, x, y, height, so height is read
        // apart from the font id though both hang on 0x08.
        int flags = r.u8();
        if (flags == 0)
            break;
        if (flags & 0x08) {
            fontId = r.u16();
            // A lookup that returns null still keeps the record and its indices, but draws nothing
            // for it.
            font = fonts(fontId);
        }
        if (flags & 0x04)
            color = textColor(r, version);
        if (flags & 0x01)
            x = r.s16();
        if (flags & 0x02)
            y = r.s16();
        if (flags & 0x08)
            height = r.u16();
        int count = r.u8();
        // Consecutive records of one color share a run; x, y, height and color carry over unless a
        // record sets them.
        if (text.runs.empty() || !(text.runs.back().color == color))
            text.runs.push_back({{}, color});
        std::vector<QPainterPath> &glyphs = text.runs.back().glyphs;
        text.records.push_back({fontId, height, y, color, {}});
        for (int i = 0; i < count; ++i) {
            uint32_t index = r.ubits(glyphBits);
            int32_t advance = r.sbits(advanceBits);
            text.records.back().glyphs.emplace_back(index, x);
            if (font && index < font->glyphs.size()) {
                const QPainterPath &glyph = font->glyphs[index];
                elements += size_t(glyph.elementCount());
                // The sum counts every placement, so one complex glyph repeated many times is
                // refused too.
                if (elements > maxElements)
                    throw ParseError("text too complex");
                // Height 240 on a 1024-unit em gives scale 0.234375, with the glyph's origin at
                // the pen (x, y).
                double scale = height / font->emSquare;
                if (!glyph.isEmpty()) {
                    glyphs.push_back(QTransform(scale, 0, 0, scale, x, y).map(glyph));
                    glyphs.back().setFillRule(Qt::WindingFill);
                }
            }
            // The pen moves even for a missing glyph, keeping later glyphs where the record put
            // them.
            x += advance;
        }
        // Glyph entries are bit-packed; each record starts on a byte boundary.
        r.align();
    }
    return text;
}

EditText readEditText(Reader &r, int movieVersion)
{
    EditText e;
    e.bounds = r.rect();
    int flags1 = r.u8();
    int flags2 = r.u8();
    bool hasText = flags1 & 0x80;
    e.wordWrap = flags1 & 0x40;
    e.multiline = flags1 & 0x20;
    bool hasColor = flags1 & 0x04;
    bool hasMaxLength = flags1 & 0x02;
    bool hasFont = flags1 & 0x01;
    bool hasFontClass = flags2 & 0x80;
    bool hasLayout = flags2 & 0x20;
    e.border = flags2 & 0x08;
    bool html = flags2 & 0x02;
    e.useOutlines = flags2 & 0x01;
    // The font class name lies between font id and height, so the two are read apart.
    if (hasFont)
        e.fontId = r.u16();
    if (hasFontClass)
        r.cstring();
    if (hasFont)
        e.height = r.u16();
    if (hasColor)
        e.color = r.rgba();
    if (hasMaxLength)
        r.u16();
    if (hasLayout) {
        e.align = r.u8();
        e.leftMargin = r.u16();
        r.u16(); // right margin
        r.u16(); // indent
        e.leading = r.s16();
    }
    r.cstring(); // variable name
    if (hasText) {
        std::string bytes = r.cstring();
        // From version 6 the bytes are UTF-8; earlier they are decoded as GB18030.
        QString initial =
            movieVersion >= 6 ? QString::fromStdString(bytes) : QStringDecoder("GB18030").decode(QByteArrayView(bytes));
        e.text = (html ? plainFromHtml(initial) : initial).toStdString();
    }
    return e;
}

QPainterPath layoutEmbeddedText(const Font &font, double height, const QString &line)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    double scale = height / font.emSquare;
    double x = 0;
    for (QChar c : line) {
        auto it = font.glyphOfCode.find(c.unicode());
        if (it == font.glyphOfCode.end()) {
            // A character the font lacks leaves a gap of a third of the height: 80 twips at height
            // 240.
            x += height / 3;
            continue;
        }
        size_t index = it->second;
        // Shifting down by the scaled ascent puts the line's top at y 0; indexCodes keeps the
        // index within glyphs.
        path.addPath(QTransform(scale, 0, 0, scale, x, font.ascent * scale).map(font.glyphs[index]));
        // An advance of 512 at scale 240/1024 moves 120 twips; without advances each glyph takes
        // half the height.
        x += index < font.advances.size() ? font.advances[index] * scale : height / 2;
    }
    return path;
}

} // namespace swf
