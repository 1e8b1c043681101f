#include "swf/render.h"

#include "swf/bitmap.h"
#include "swf/fontfile.h"
#include "swf/gradient.h"
#include "swf/shape.h"
#include "swf/text.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace swf {

namespace {

// No frame draws more items than this.
constexpr int MaxItemsPerFrame = 200000;

constexpr double SeamWidth = 0.5; // pixels

// Morph forms kept by a renderer; when full, it starts again.
constexpr size_t MaxMorphForms = 256;

void applyPlace(DisplayList &list, const PlaceObject &p, int frame)
{
    auto it = list.find(p.depth);
    DisplayItem *item = nullptr;
    if (p.move && it != list.end()) {
        item = &it->second;
        if (p.characterId && *p.characterId != item->characterId) {
            item->characterId = *p.characterId;
            item->placedFrame = frame;
        }
    } else {
        if (!p.characterId)
            return;
        item = &(list[p.depth] = DisplayItem {});
        item->characterId = *p.characterId;
        item->placedFrame = frame;
    }
    if (p.matrix)
        item->matrix = *p.matrix;
    if (p.colorTransform)
        item->colorTransform = *p.colorTransform;
    if (p.ratio)
        item->ratio = *p.ratio;
    if (p.clipDepth)
        item->clipDepth = *p.clipDepth;
    if (p.visible)
        item->visible = *p.visible;
    if (p.background)
        item->background = p.background;
}

// A clipped bitmap is drawn once, and beyond its edges Flash spreads its edge pixels outwards,
// so a shape a little larger than its picture shows no gap along the border. area is what the
// shape covers, in bitmap pixels.
void drawClamped(QPainter &p, const QImage &image, const QRectF &area)
{
    const double w = image.width(), h = image.height();
    p.drawImage(QRectF(0, 0, w, h), image);
    const double left = std::min(0.0, area.left()), top = std::min(0.0, area.top());
    const double right = std::max(w, area.right()), bottom = std::max(h, area.bottom());
    const int iw = image.width(), ih = image.height();
    // Each strip is a one pixel wide copy stretched outwards; corners take the corner pixel.
    auto strip = [&](QRectF target, QRect source) {
        if (!target.isEmpty())
            p.drawImage(target, image.copy(source));
    };
    strip(QRectF(left, 0, -left, h), QRect(0, 0, 1, ih));
    strip(QRectF(w, 0, right - w, h), QRect(iw - 1, 0, 1, ih));
    strip(QRectF(0, top, w, -top), QRect(0, 0, iw, 1));
    strip(QRectF(0, h, w, bottom - h), QRect(0, ih - 1, iw, 1));
    strip(QRectF(left, top, -left, -top), QRect(0, 0, 1, 1));
    strip(QRectF(w, top, right - w, -top), QRect(iw - 1, 0, 1, 1));
    strip(QRectF(left, h, -left, bottom - h), QRect(0, ih - 1, 1, 1));
    strip(QRectF(w, h, right - w, bottom - h), QRect(iw - 1, ih - 1, 1, 1));
}

QPainterPath snappedToPixels(QPainterPath path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        QPainterPath::Element e = path.elementAt(i);
        path.setElementPositionAt(i, std::floor(e.x) + 0.5, std::floor(e.y) + 0.5);
    }
    return path;
}

double scaleOf(const QTransform &t)
{
    return std::sqrt(std::abs(t.determinant()));
}

// How many times a picture drawn through bitmapToDevice can be halved and still have at least
// one pixel for each device pixel along both of its axes.
int reductionFor(const QTransform &bitmapToDevice)
{
    constexpr int MaxReduction = 8;
    const double scale = std::max(
        std::hypot(bitmapToDevice.m11(), bitmapToDevice.m12()), std::hypot(bitmapToDevice.m21(), bitmapToDevice.m22()));
    if (!(scale > 0))
        return 0;
    constexpr double Rounding = 1e-6; // a picture drawn at exactly half its size counts as half
    return std::clamp(int(std::floor(std::log2(1 / scale) + Rounding)), 0, MaxReduction);
}

// The path in whole units of the device, its curves that stay within half a unit of their
// chords written as lines: on such a device nothing finer can be told apart.
QPainterPath inWholeUnits(const QPainterPath &path, const QTransform &toDevice)
{
    QPainterPath whole;
    whole.setFillRule(path.fillRule());
    auto at = [&](int i) {
        const QPointF p = toDevice.map(QPointF(path.elementAt(i)));
        return QPointF(std::round(p.x()), std::round(p.y()));
    };
    auto nearChord = [](QPointF from, QPointF to, QPointF point) {
        const QPointF chord = to - from;
        const double length = std::hypot(chord.x(), chord.y());
        const QPointF off = point - from;
        const double distance =
            length > 0 ? std::abs(chord.x() * off.y() - chord.y() * off.x()) / length : std::hypot(off.x(), off.y());
        return distance <= 0.5;
    };
    QPointF last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF point = at(i);
        if (e.isMoveTo()) {
            whole.moveTo(point);
        } else if (e.isLineTo()) {
            whole.lineTo(point);
        } else if (i + 2 < path.elementCount()) {
            const QPointF second = at(i + 1), end = at(i + 2);
            if (nearChord(last, end, point) && nearChord(last, end, second))
                whole.lineTo(end);
            else
                whole.cubicTo(point, second, end);
            last = end;
            i += 2;
            continue;
        }
        last = point;
    }
    return whole;
}

} // namespace

QColor toQColor(Rgba c)
{
    return QColor(c.r, c.g, c.b, c.a);
}

DisplayList displayListAt(const Timeline &timeline, int frame)
{
    DisplayList list;
    int last = std::min(frame, int(timeline.frames.size()) - 1);
    for (int f = 0; f <= last; ++f) {
        for (const DisplayOp &op : timeline.frames[size_t(f)].ops) {
            if (const auto *place = std::get_if<PlaceObject>(&op))
                applyPlace(list, *place, f);
            else
                list.erase(std::get<RemoveObject>(op).depth);
        }
    }
    return list;
}

int spriteFrameAt(const Timeline &timeline, int age)
{
    int count = int(timeline.frames.size());
    if (count == 0 || age <= 0)
        return 0;
    for (int f = 0; f < count && f <= age; ++f) {
        if (timeline.frames[size_t(f)].stop)
            return f;
    }
    return age % count;
}

QTransform showAllTransform(const Rect &stage, const QSizeF &viewport)
{
    double w = std::max(1, stage.width());
    double h = std::max(1, stage.height());
    double scale = std::min(viewport.width() / w, viewport.height() / h);
    double dx = (viewport.width() - w * scale) / 2 - stage.xMin * scale;
    double dy = (viewport.height() - h * scale) / 2 - stage.yMin * scale;
    return QTransform(scale, 0, 0, scale, dx, dy);
}

struct Renderer::Context {
    const Renderer &renderer;
    const Movie &movie;
    QPainter &p;
    double viewScale; // device units per stage twip
    // Device units of a pixel: a device pixel on a screen image; on paper, where the page has no
    // pixels, a pixel of the stage at its own size, so that lines keep the width the screen gives
    // them and the work limits count the same.
    double pixel;
    bool onPaper;
    // A PDF holds its paths as text: whole device units (a twip of the page) are as fine as any
    // printer shows and take half the bytes to write, and to compress. It keeps text as text.
    bool toPdf;
    int items = 0;
    double fillWorkLeft = MaxFillWorkPerFrame;
    int64_t transformPixelsLeft = MaxTransformedPixelsPerFrame;
    int skippedFills = 0;

    // Whether filling path through the painter's transform still fits the frame's work limit.
    bool afford(const QPainterPath &path, double factor = 1)
    {
        const QTransform toPixels = p.transform() * QTransform::fromScale(1 / pixel, 1 / pixel);
        double work = factor * fillWork(path, toPixels, int(p.device()->height() / pixel));
        if (work > fillWorkLeft) {
            ++skippedFills;
            return false;
        }
        fillWorkLeft -= work;
        return true;
    }

    // Display lists of sprite frames, made once per paint however often a sprite is placed.
    std::map<std::pair<const Sprite *, int>, DisplayList> spriteLists {};

    const DisplayList &spriteList(const Sprite &sprite, int frame)
    {
        auto [it, added] = spriteLists.try_emplace({&sprite, frame});
        if (added)
            it->second = displayListAt(sprite.timeline, frame);
        return it->second;
    }

    void drawSolid(const QPainterPath &path, const QColor &color, const QPen &pen = Qt::NoPen);
    void paintList(const DisplayList &list, const QTransform &world, const ColorTransform &cx, int frame, int nesting);
    void paintItem(const DisplayItem &item, const QTransform &world, const ColorTransform &cx, int frame, int nesting);
    void paintShape(const Shape &shape, const QTransform &world, const ColorTransform &cx);
    void fillPath(const QPainterPath &path, const FillStyle &fill, const ColorTransform &cx, const QTransform &world,
        bool closeSeams);
    void strokePath(const QPainterPath &path, const LineStyle &line, const ColorTransform &cx, const QTransform &world);
    void paintText(const Text &text, const QTransform &world, const ColorTransform &cx);
    void setText(const Text &text, const QTransform &world, const ColorTransform &cx);
    void fillGlyphs(const TextRecord &record, const Font &font, const ColorTransform &cx);
    void paintEditText(const EditText &text, const QTransform &world, const ColorTransform &cx);
    QPainterPath clipPathOf(const DisplayItem &item, const QTransform &world, int frame, int nesting);
    std::optional<QRectF> boundsOf(const Character &c, int age, int nesting);
};

void Renderer::Context::paintList(
    const DisplayList &list, const QTransform &world, const ColorTransform &cx, int frame, int nesting)
{
    struct Mask {
        uint16_t untilDepth;
        QPainterPath deviceClip;
    };
    std::vector<Mask> masks;
    for (const auto &[depth, item] : list) {
        if (++items > MaxItemsPerFrame)
            return;
        std::erase_if(masks, [depth = depth](const Mask &m) { return m.untilDepth < depth; });
        if (item.clipDepth) {
            masks.push_back({item.clipDepth, clipPathOf(item, world, frame, nesting)});
            continue;
        }
        if (!item.visible)
            continue;
        p.save();
        for (const Mask &m : masks) {
            p.setTransform(QTransform());
            p.setClipPath(m.deviceClip, Qt::IntersectClip);
        }
        paintItem(item, world, cx, frame, nesting);
        p.restore();
    }
}

void Renderer::Context::paintItem(
    const DisplayItem &item, const QTransform &parent, const ColorTransform &parentCx, int frame, int nesting)
{
    const Character *c = movie.character(item.characterId);
    if (!c)
        return;
    QTransform world = item.matrix * parent;
    ColorTransform cx = parentCx.compose(item.colorTransform);
    if (item.background) {
        if (auto bounds = boundsOf(*c, frame - item.placedFrame, nesting)) {
            p.setTransform(world);
            p.fillRect(*bounds, toQColor(cx.apply(*item.background)));
        }
    }
    if (const auto *definition = std::get_if<ShapeDefinition>(c)) {
        if (auto shape = movie.shape(*definition))
            paintShape(*shape, world, cx);
    } else if (const auto *morph = std::get_if<MorphShape>(c)) {
        paintShape(renderer.morphAt(*morph, item.ratio), world, cx);
    } else if (const auto *definition = std::get_if<TextDefinition>(c)) {
        if (auto text = movie.text(*definition))
            paintText(*text, world, cx);
    } else if (const auto *edit = std::get_if<EditText>(c)) {
        paintEditText(*edit, world, cx);
    } else if (const auto *sprite = std::get_if<Sprite>(c)) {
        if (nesting >= MaxNesting)
            return;
        int spriteFrame = spriteFrameAt(sprite->timeline, frame - item.placedFrame);
        paintList(spriteList(*sprite, spriteFrame), world, cx, spriteFrame, nesting + 1);
    }
}

void Renderer::Context::paintShape(const Shape &shape, const QTransform &world, const ColorTransform &cx)
{
    for (const ShapeLayer &layer : shape.layers) {
        for (const auto &[fill, path] : layer.fills)
            fillPath(path, fill, cx, world, layer.fills.size() > 1);
        for (const auto &[line, path] : layer.lines)
            strokePath(path, line, cx, world);
    }
}

// Fills path in one colour, outlined with pen, through the painter's transform.
void Renderer::Context::drawSolid(const QPainterPath &path, const QColor &color, const QPen &pen)
{
    p.setPen(pen);
    p.setBrush(color);
    if (!toPdf) {
        p.drawPath(path);
        return;
    }
    const QTransform toDevice = p.transform();
    p.setTransform(QTransform());
    p.drawPath(inWholeUnits(path, toDevice));
    p.setTransform(toDevice);
}

void Renderer::Context::fillPath(
    const QPainterPath &path, const FillStyle &fill, const ColorTransform &cx, const QTransform &world, bool closeSeams)
{
    p.setTransform(world);
    if (!afford(path))
        return;
    if (fill.kind == FillKind::Solid) {
        QColor color = toQColor(cx.apply(fill.color));
        if (closeSeams && color.alpha() == 255) {
            // Neighbouring fills of one shape each lose a little coverage at their shared
            // edge; a hairline of the fill's own colour closes that seam.
            QPen seam(color, SeamWidth * pixel);
            seam.setCosmetic(true);
            drawSolid(path, color, seam);
        } else {
            drawSolid(path, color);
        }
        return;
    }
    if (fill.kind != FillKind::Bitmap) {
        p.fillPath(path, gradientBrush(fill, cx, onPaper ? path.boundingRect() : QRectF()));
        return;
    }
    auto source = movie.pictures().find(fill.bitmapId);
    if (source == movie.pictures().end())
        return;
    // A tiling keeps its exact tile size, an unsmoothed picture its hard pixels and paper every
    // pixel of the picture; any other picture drawn small is kept small.
    const int reduction = fill.repeat || !fill.smooth || onPaper ? 0 : reductionFor(fill.matrix * world);
    const QSize size = source->second.size;
    if (!cx.isIdentity() && !movie.pictureKept(fill.bitmapId, cx, reduction)) {
        const QSize reduced = reducedPictureSize(size, reduction);
        const int64_t pixels = int64_t(reduced.width()) * reduced.height();
        if (pixels > transformPixelsLeft) {
            ++skippedFills;
            return;
        }
        transformPixelsLeft -= pixels;
    }
    const QImage image = movie.picture(fill.bitmapId, cx, reduction);
    if (image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, fill.smooth);
    if (fill.repeat) {
        QBrush brush(image);
        brush.setTransform(fill.matrix);
        p.fillPath(path, brush);
        return;
    }
    const QTransform pictureToShape =
        QTransform::fromScale(double(size.width()) / image.width(), double(size.height()) / image.height())
        * fill.matrix;
    p.save();
    p.setClipPath(path, Qt::IntersectClip);
    p.setTransform(pictureToShape * world);
    drawClamped(p, image, pictureToShape.inverted().mapRect(path.boundingRect()));
    p.restore();
}

void Renderer::Context::strokePath(
    const QPainterPath &path, const LineStyle &line, const ColorTransform &cx, const QTransform &world)
{
    const QRectF covered =
        onPaper ? path.boundingRect().adjusted(-line.width, -line.width, line.width, line.width) : QRectF();
    QBrush brush = line.fill ? (line.fill->kind == FillKind::Solid ? QBrush(toQColor(cx.apply(line.fill->color)))
                                                                   : gradientBrush(*line.fill, cx, covered))
                             : QBrush(toQColor(cx.apply(line.color)));
    QPen pen(brush, line.width, Qt::SolidLine, line.cap, line.join);
    pen.setMiterLimit(line.miterLimit);
    // A stroke that keeps its width along an axis takes the scale of the other one, the
    // same in every direction; none gets thinner than one pixel.
    double axisScale = line.noHScale && line.noVScale ? viewScale
        : line.noHScale                               ? std::hypot(world.m21(), world.m22())
        : line.noVScale                               ? std::hypot(world.m11(), world.m12())
                                                      : scaleOf(world);
    const double pixels = line.width * axisScale / pixel;
    if (pixels < 1 || line.noHScale || line.noVScale) {
        pen.setWidthF(std::max(1.0, pixels) * pixel);
        pen.setCosmetic(true);
    }
    if (pixels >= 1 && pixels < 1.5) {
        // Lines one pixel wide run through pixel centres, covering one pixel row, not two
        // half-covered ones; thinner hairlines stay where they are.
        pen.setWidthF(pixel);
        pen.setCosmetic(true);
        const QTransform toPixels = QTransform::fromScale(1 / pixel, 1 / pixel);
        p.setTransform(toPixels.inverted());
        p.strokePath(snappedToPixels(world.map(path) * toPixels), pen);
        return;
    }
    p.setTransform(world);
    // A wide stroke is filled as an outline on both sides of the path.
    constexpr double OutlineFactor = 4;
    if (afford(path, OutlineFactor))
        p.strokePath(path, pen);
}

void Renderer::Context::paintText(const Text &text, const QTransform &world, const ColorTransform &cx)
{
    if (onPaper) {
        setText(text, world, cx);
        return;
    }
    p.setTransform(text.matrix * world);
    for (const TextRun &run : text.runs) {
        const QColor color = toQColor(cx.apply(run.color));
        for (const QPainterPath &glyph : run.glyphs) {
            if (afford(glyph))
                p.fillPath(glyph, color);
        }
    }
}

// A PDF keeps text as text: each record's glyphs set in its font made TrueType, so that the file
// holds each outline once. Other paper, and a font that cannot be made so, take the glyphs' paths.
void Renderer::Context::setText(const Text &text, const QTransform &world, const ColorTransform &cx)
{
    for (const TextRecord &record : text.records) {
        const Font *font = movie.font(record.fontId);
        if (!font || record.glyphs.empty() || record.height <= 0)
            continue;
        p.setTransform(text.matrix * world);
        const QRawFont *raw = toPdf ? renderer.pdfFont(record.fontId, *font) : nullptr;
        if (!raw) {
            fillGlyphs(record, *font, cx);
            continue;
        }
        // The font is made at its own units to the em: a unit of the font is a unit of the run.
        const double scale = record.height / trueTypeUnitsPerEm(*font);
        QList<quint32> indexes;
        QList<QPointF> positions;
        for (const auto &[index, x] : record.glyphs) {
            if (index < font->glyphs.size() && !font->glyphs[index].isEmpty()) {
                indexes.append(index);
                positions.append(QPointF(x / scale, record.y / scale));
            }
        }
        QGlyphRun run;
        run.setRawFont(*raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        p.setTransform(QTransform::fromScale(scale, scale) * text.matrix * world);
        p.setPen(toQColor(cx.apply(record.color)));
        p.drawGlyphRun(QPointF(0, 0), run);
    }
}

void Renderer::Context::fillGlyphs(const TextRecord &record, const Font &font, const ColorTransform &cx)
{
    const double scale = record.height / font.emSquare;
    QPainterPath glyphs;
    glyphs.setFillRule(Qt::WindingFill);
    for (const auto &[index, x] : record.glyphs) {
        if (index >= font.glyphs.size())
            continue;
        const QPainterPath glyph = QTransform(scale, 0, 0, scale, x, record.y).map(font.glyphs[index]);
        if (afford(glyph))
            glyphs.addPath(glyph);
    }
    if (!glyphs.isEmpty())
        drawSolid(glyphs, toQColor(cx.apply(record.color)));
}

void Renderer::Context::paintEditText(const EditText &text, const QTransform &world, const ColorTransform &cx)
{
    // Fields keep a 2-pixel gutter inside their bounds.
    constexpr double Gutter = 40;
    p.setTransform(world);
    QRectF box(text.bounds.xMin, text.bounds.yMin, text.bounds.width(), text.bounds.height());
    QColor color = toQColor(cx.apply(text.color));
    if (text.border) {
        p.fillRect(box, Qt::white);
        p.setPen(QPen(Qt::black, 0));
        p.drawRect(box);
    }
    const QStringList lines = QString::fromStdString(text.text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    const Font *font = text.useOutlines ? movie.font(text.fontId) : nullptr;
    if (font) {
        double scale = text.height / font->emSquare;
        double lineHeight = (font->ascent + font->descent) * scale + text.leading;
        if (lineHeight <= 0)
            lineHeight = text.height * 1.15;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QPainterPath path = layoutEmbeddedText(*font, text.height, lines[i]);
            double x = box.left() + Gutter + text.leftMargin;
            double width = path.boundingRect().right();
            if (text.align == 1)
                x = box.right() - Gutter - width;
            else if (text.align == 2)
                x = box.center().x() - width / 2;
            QPainterPath placed = path.translated(x, box.top() + Gutter + double(i) * lineHeight);
            if (afford(placed))
                p.fillPath(placed, color);
        }
        return;
    }
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return; // device fonts need the GUI application's font database
    QFont deviceFont;
    deviceFont.setPixelSize(std::max(1, int(text.height)));
    p.setFont(deviceFont);
    p.setPen(color);
    int align = text.align == 1 ? Qt::AlignRight : text.align == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    p.drawText(box.adjusted(Gutter + text.leftMargin, Gutter, -Gutter, -Gutter),
        align | Qt::AlignTop | (text.wordWrap ? Qt::TextWordWrap : 0), lines.join('\n'));
}

std::optional<QRectF> Renderer::Context::boundsOf(const Character &c, int age, int nesting)
{
    if (const auto *sprite = std::get_if<Sprite>(&c)) {
        if (nesting >= MaxNesting)
            return std::nullopt;
        std::optional<QRectF> all;
        int spriteFrame = spriteFrameAt(sprite->timeline, age);
        for (const auto &[depth, child] : spriteList(*sprite, spriteFrame)) {
            const Character *cc = movie.character(child.characterId);
            auto bounds = cc ? boundsOf(*cc, spriteFrame - child.placedFrame, nesting + 1) : std::nullopt;
            if (bounds)
                all = child.matrix.mapRect(*bounds).united(all.value_or(QRectF()));
        }
        return all;
    }
    Rect r;
    if (const auto *shape = std::get_if<ShapeDefinition>(&c))
        r = shape->bounds;
    else if (const auto *morph = std::get_if<MorphShape>(&c))
        r = morph->bounds;
    else if (const auto *text = std::get_if<TextDefinition>(&c))
        r = text->bounds;
    else if (const auto *edit = std::get_if<EditText>(&c))
        r = edit->bounds;
    else
        return std::nullopt;
    return QRectF(r.xMin, r.yMin, r.width(), r.height());
}

QPainterPath Renderer::Context::clipPathOf(const DisplayItem &item, const QTransform &parent, int frame, int nesting)
{
    QPainterPath clip;
    clip.setFillRule(Qt::WindingFill);
    const Character *c = movie.character(item.characterId);
    if (!c)
        return clip;
    QTransform world = item.matrix * parent;
    auto addShape = [&](const Shape &shape) {
        for (const ShapeLayer &layer : shape.layers) {
            for (const auto &fill : layer.fills)
                clip.addPath(world.map(fill.second));
        }
    };
    if (const auto *definition = std::get_if<ShapeDefinition>(c)) {
        if (auto shape = movie.shape(*definition))
            addShape(*shape);
    } else if (const auto *morph = std::get_if<MorphShape>(c)) {
        addShape(renderer.morphAt(*morph, item.ratio));
    } else if (const auto *definition = std::get_if<TextDefinition>(c)) {
        if (auto text = movie.text(*definition)) {
            for (const TextRun &run : text->runs) {
                for (const QPainterPath &glyph : run.glyphs)
                    clip.addPath((text->matrix * world).map(glyph));
            }
        }
    } else if (const auto *sprite = std::get_if<Sprite>(c)) {
        if (nesting >= MaxNesting)
            return clip;
        int spriteFrame = spriteFrameAt(sprite->timeline, frame - item.placedFrame);
        for (const auto &[depth, child] : spriteList(*sprite, spriteFrame)) {
            if (++items > MaxItemsPerFrame)
                break;
            if (!child.clipDepth)
                clip.addPath(clipPathOf(child, world, spriteFrame, nesting + 1));
        }
    }
    return clip;
}

const DisplayList &Renderer::listFor(int frame) const
{
    if (frame != m_cachedFrame) {
        m_cachedList = displayListAt(m_movie.timeline(), frame);
        m_cachedFrame = frame;
    }
    return m_cachedList;
}

void Renderer::paint(QPainter &painter, int frame, const QTransform &stageToDevice) const
{
    frame = std::clamp(frame, 0, std::max(0, m_movie.frameCount() - 1));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A screen image has pixels; a printer, a PDF or a recorded picture keeps shapes, glyphs,
    // gradients and clips as they are and every pixel of a bitmap.
    const bool onPaper = painter.paintEngine()->type() != QPaintEngine::Raster;
    const double pixel = onPaper ? scaleOf(stageToDevice) * TwipsPerPixel : 1;
    const bool toPdf = painter.paintEngine()->type() == QPaintEngine::Pdf
        && qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    Context context {*this, m_movie, painter, scaleOf(stageToDevice), pixel, onPaper, toPdf};
    context.paintList(listFor(frame), stageToDevice, ColorTransform(), frame, 0);
    m_skippedFills = context.skippedFills;
    painter.restore();
    m_movie.releaseDroppedMemory();
}

Renderer::Renderer(const Movie &movie)
    : m_movie(movie)
{
}

Renderer::~Renderer()
{
    for (const auto &[id, font] : m_pdfFonts) {
        if (font.applicationFont >= 0)
            QFontDatabase::removeApplicationFont(font.applicationFont);
    }
}

// A PDF embeds only fonts of the font database: each font is added under a name of its own for
// as long as the renderer lives.
const QRawFont *Renderer::pdfFont(uint16_t id, const Font &font) const
{
    static std::atomic_int serial {0};
    auto [it, added] = m_pdfFonts.try_emplace(id);
    if (added) {
        const QString family = QStringLiteral("Pemra Movie Font %1").arg(++serial);
        const QByteArray file = trueTypeFont(font, family);
        it->second.applicationFont = file.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(file);
        QFont chosen(family);
        chosen.setPixelSize(trueTypeUnitsPerEm(font));
        chosen.setHintingPreference(QFont::PreferNoHinting);
        const QRawFont raw = QRawFont::fromFont(chosen);
        // The database gives another font when it could not take this one.
        if (it->second.applicationFont >= 0 && raw.familyName() == family)
            it->second.raw = raw;
    }
    return it->second.raw.isValid() ? &it->second.raw : nullptr;
}

const Shape &Renderer::morphAt(const MorphShape &morph, uint16_t ratio) const
{
    auto key = std::pair {&morph, ratio};
    if (auto it = m_morphs.find(key); it != m_morphs.end())
        return it->second;
    if (m_morphs.size() >= MaxMorphForms)
        m_morphs.clear();
    return m_morphs.emplace(key, buildShape(interpolateMorph(morph, ratio / 65535.0))).first->second;
}

double fillWork(const QPainterPath &path, const QTransform &toDevice, int rows)
{
    if (rows <= 0 || path.isEmpty())
        return 0;
    // Edges crossing each row, from a difference array: an edge adds one cell per row it spans,
    // and a flat one as many cells as it runs across per row.
    std::vector<double> delta(size_t(rows) + 1);
    auto addEdge = [&delta, rows](QPointF a, QPointF b) {
        double top = std::clamp(std::min(a.y(), b.y()), 0.0, double(rows));
        double bottom = std::clamp(std::max(a.y(), b.y()), 0.0, double(rows));
        double cells = 1 + std::abs(b.x() - a.x()) / std::max(1.0, bottom - top);
        delta[size_t(top)] += cells;
        delta[size_t(std::ceil(bottom))] -= cells;
    };
    QPointF last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::CurveToElement) {
            // The curve lies within its control points: counted as the edges between them.
            for (int k = 0; k < 3 && i + k < path.elementCount(); ++k) {
                const QPointF next = toDevice.map(QPointF(path.elementAt(i + k)));
                addEdge(last, next);
                last = next;
            }
            i += 2;
            continue;
        }
        const QPointF point = toDevice.map(QPointF(e));
        if (e.type == QPainterPath::LineToElement)
            addEdge(last, point);
        last = point;
    }
    double work = 0, crossing = 0;
    for (int row = 0; row < rows; ++row) {
        crossing += delta[size_t(row)];
        work += crossing * crossing;
    }
    return work;
}

QSize cappedImageSize(QSize size)
{
    double scale = std::min(
        {1.0, double(MaxImageSide) / std::max(1, size.width()), double(MaxImageSide) / std::max(1, size.height()),
            std::sqrt(double(MaxImagePixels) / std::max(1.0, double(size.width()) * size.height()))});
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

QImage renderFrame(const Movie &movie, int frame, QSize size, QColor background, int *skippedFills)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(background);
    QPainter painter(&image);
    const Renderer renderer(movie);
    renderer.paint(painter, frame, showAllTransform(movie.header().stage, QSizeF(size)));
    if (skippedFills)
        *skippedFills = renderer.skippedFills();
    return image;
}

QImage renderBox(const Movie &movie, int frame, const QRectF &box, double scale)
{
    QImage image(
        cappedImageSize((box.size() * scale).toSize().expandedTo(QSize(1, 1))), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(toQColor(movie.background()));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double fitted = image.width() / std::max(1.0, box.width());
    Renderer(movie).paint(painter, frame, QTransform::fromScale(fitted, fitted).translate(-box.left(), -box.top()));
    return image;
}

} // namespace swf
