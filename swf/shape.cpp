/*
 * Parses shape, glyph and morph-shape records and turns them into filled and stroked paths.
 * readRecords walks the bit-packed edge and style-change records, collecting consecutive edges
 * into segments tagged with the fill0, fill1 and line indices current when they began, and starts
 * a new style group whenever a record brings new style arrays. EdgeBudget::spend is charged for
 * every edge, so one shape or the whole movie cannot exceed its edge limit. buildShape then
 * gathers, for each fill index of each group, the edges bounding that fill, joins them end to
 * start into closed contours, and strings each line index's segments into stroke subpaths. A morph
 * reads start and end records, copies the start's structure onto the end edges, and
 * interpolateMorph blends the two pairwise.
 */
#include "swf/shape.h"

#include <unordered_map>

namespace swf {
namespace {

// Bits of the five-bit flags field of a style-change record; a value of zero marks the end record
// instead.
constexpr int StateNewStyles = 0x10;
constexpr int StateLineStyle = 0x08;
constexpr int StateFillStyle1 = 0x04;
constexpr int StateFillStyle0 = 0x02;
constexpr int StateMoveTo = 0x01;

// The count is one byte; in shape version 2 and later, 0xFF escapes to a following 16-bit count,
// while in version 1 it simply means 255. requireItems is given one byte per item before the
// caller reserves count slots.
size_t readStyleCount(Reader &r, int shapeVersion)
{
    size_t count = r.u8();
    if (count == 0xFF && shapeVersion >= 2)
        count = r.u16();
    r.requireItems(count, 1);
    return count;
}

// Spread and interpolation take two bits each and the stop count four, so a gradient holds at most
// 15 stops. A stop ratio byte of 128 becomes about 0.502. The focal value is 8.8 fixed point, so
// 128 gives 0.5, clamped into [-1, 1].
Gradient readGradient(Reader &r, int shapeVersion, bool focal)
{
    Gradient g;
    g.spread = int(r.ubits(2));
    g.interpolation = int(r.ubits(2));
    int count = int(r.ubits(4));
    for (int i = 0; i < count; ++i) {
        double ratio = r.u8() / 255.0;
        Rgba color = shapeVersion >= 3 ? r.rgba() : r.rgb();
        g.stops.push_back({ratio, color});
    }
    if (focal)
        g.focalPoint = std::clamp(r.s16() / 256.0, -1.0, 1.0);
    return g;
}

template <typename Style> std::vector<Style> readStyles(Reader &r, int shapeVersion, Style (*readOne)(Reader &, int))
{
    size_t count = readStyleCount(r, shapeVersion);
    std::vector<Style> styles;
    styles.reserve(count);
    for (size_t i = 0; i < count; ++i)
        styles.push_back(readOne(r, shapeVersion));
    return styles;
}

// Code 0 and the unassigned code 3 both give a round cap.
Qt::PenCapStyle capStyle(uint32_t code)
{
    return code == 1 ? Qt::FlatCap : code == 2 ? Qt::SquareCap : Qt::RoundCap;
}

// As with caps, codes 0 and 3 give a round join.
Qt::PenJoinStyle joinStyle(uint32_t code)
{
    return code == 1 ? Qt::BevelJoin : code == 2 ? Qt::MiterJoin : Qt::RoundJoin;
}

// The flags word of the newer line style; fills in all but width and colour or fill.
bool readLineFlags(Reader &r, LineStyle &line)
{
    line.cap = capStyle(r.ubits(2));
    uint32_t join = r.ubits(2);
    line.join = joinStyle(join);
    bool hasFill = r.bit();
    line.noHScale = r.bit();
    line.noVScale = r.bit();
    // These bits are read only to keep the reader aligned with the fields that follow.
    r.ubits(1 + 5 + 1); // pixel hinting, reserved, no close
    r.ubits(2); // end cap: one cap style is used for both ends
    // The miter limit field is present only for a miter join; it is 8.8 fixed point, so 768 gives
    // 3.0.
    if (join == 2)
        line.miterLimit = r.u16() / 256.0;
    return hasFill;
}

LineStyle readLineStyle(Reader &r, int shapeVersion)
{
    LineStyle line;
    line.width = r.u16();
    // Before version 4 a line is just a width and a colour, which is RGB before version 3.
    if (shapeVersion < 4) {
        line.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
        return line;
    }
    // Version 4 is passed so that the fill's colours are read as RGBA.
    if (readLineFlags(r, line))
        line.fill = readFillStyle(r, 4);
    else
        line.color = r.rgba();
    return line;
}

// Reads edge and style-change records until the end record. With glyph set there are no
// style arrays and every non-zero fill index means the one fill.
void readRecords(Reader &r, int shapeVersion, bool glyph, ShapeOutline &out, EdgeBudget &budget)
{
    // The index widths can change within a record list; a new-styles record rereads them.
    int fillBits = int(r.ubits(4));
    int lineBits = int(r.ubits(4));
    QPointF pen;
    // These indices persist across style-change records until a record sets them or new style
    // arrays reset them.
    int fill0 = 0, fill1 = 0, line = 0;
    // Null means the next edge opens a new segment carrying the current indices.
    Segment *segment = nullptr;
    auto currentGroup = [&out]() -> StyleGroup & {
        if (out.groups.empty())
            out.groups.emplace_back();
        return out.groups.back();
    };
    // The budget is charged before the edge is stored, so going over the limit throws before
    // anything is added.
    auto addEdge = [&](const Edge &e) {
        budget.spend();
        if (!segment) {
            StyleGroup &g = currentGroup();
            g.segments.push_back({fill0, fill1, line, {}});
            // segment is cleared at every style-change record before any new group is pushed, and
            // segments only grow when it is null, so this pointer never outlives a reallocation.
            segment = &g.segments.back();
        }
        segment->edges.push_back(e);
        pen = e.to;
    };
    for (;;) {
        if (r.bit()) {
            bool straight = r.bit();
            // Deltas are 2 to 17 bits wide.
            int bits = int(r.ubits(4)) + 2;
            Edge e;
            e.from = pen;
            if (straight) {
                double dx = 0, dy = 0;
                // The general-line flag gives both deltas; otherwise the vertical flag picks dy
                // alone, and its absence dx alone.
                if (r.bit()) {
                    dx = r.sbits(bits);
                    dy = r.sbits(bits);
                } else if (r.bit()) {
                    dy = r.sbits(bits);
                } else {
                    dx = r.sbits(bits);
                }
                e.to = pen + QPointF(dx, dy);
            } else {
                // The control point is a delta from the pen and the anchor a delta from the
                // control: from pen (0,0), deltas (10,0) and (0,10) give control (10,0) and end
                // (10,10).
                double cx = r.sbits(bits), cy = r.sbits(bits);
                double ax = r.sbits(bits), ay = r.sbits(bits);
                e.curve = true;
                e.control = pen + QPointF(cx, cy);
                e.to = e.control + QPointF(ax, ay);
            }
            addEdge(e);
            continue;
        }
        int flags = int(r.ubits(5));
        if (flags == 0)
            break;
        // Any style change, even a bare move, ends the current segment, so a segment's edges
        // always share one set of indices.
        segment = nullptr;
        if (flags & StateMoveTo) {
            // A move target is absolute, not relative to the pen.
            int bits = int(r.ubits(5));
            double x = r.sbits(bits);
            double y = r.sbits(bits);
            pen = QPointF(x, y);
        }
        if (flags & StateFillStyle0)
            fill0 = int(r.ubits(fillBits));
        if (flags & StateFillStyle1)
            fill1 = int(r.ubits(fillBits));
        if (flags & StateLineStyle)
            line = int(r.ubits(lineBits));
        // A glyph has a single fill, so an index of 3 becomes 1; line indices are dropped.
        if (glyph) {
            fill0 = fill0 ? 1 : 0;
            fill1 = fill1 ? 1 : 0;
            line = 0;
            if (flags & StateNewStyles)
                throw ParseError("style arrays in a glyph outline");
            continue;
        }
        // A new group makes later indices refer to its arrays. The indices in this same record
        // were already read with the old widths, and any that this record did not set are reset to
        // 0.
        if (flags & StateNewStyles) {
            StyleGroup group;
            group.fills = readStyles(r, shapeVersion, readFillStyle);
            group.lines = readStyles(r, shapeVersion, readLineStyle);
            out.groups.push_back(std::move(group));
            fillBits = int(r.ubits(4));
            lineBits = int(r.ubits(4));
            if (!(flags & StateFillStyle0))
                fill0 = 0;
            if (!(flags & StateFillStyle1))
                fill1 = 0;
            if (!(flags & StateLineStyle))
                line = 0;
        }
    }
}

// Points match only when their coordinates are exactly equal; edge ends share points because they
// come from the same integer twip deltas.
struct PointKey {
    double x, y;
    bool operator==(const PointKey &) const = default;
};

struct PointHash {
    size_t operator()(const PointKey &k) const { return std::hash<double>()(k.x) * 31 + std::hash<double>()(k.y); }
};

// The path's current position must already be e.from.
void appendEdge(QPainterPath &path, const Edge &e)
{
    if (e.curve)
        path.quadTo(e.control, e.to);
    else
        path.lineTo(e.to);
}

// The control point of a quadratic is the same in either direction, so only the ends swap.
Edge reversed(const Edge &e)
{
    return {e.to, e.control, e.from, e.curve};
}

// Edges with the fill on their right (fill1) as they are, those with it on the left
// (fill0) turned round, so that all of them run the same way around the filled area.
std::vector<Edge> directedEdges(const StyleGroup &group, int fill)
{
    std::vector<Edge> edges;
    for (const Segment &s : group.segments) {
        // An edge with the same style on both sides, such as 0 and 0, bounds no fill; this skip
        // also keeps any edge from being added twice for one fill.
        if (s.fill0 == s.fill1)
            continue;
        if (s.fill1 == fill)
            edges.insert(edges.end(), s.edges.begin(), s.edges.end());
        if (s.fill0 == fill) {
            for (auto it = s.edges.rbegin(); it != s.edges.rend(); ++it)
                edges.push_back(reversed(*it));
        }
    }
    return edges;
}

// Edge ends met at a point, each with the way it leaves that point.
class EdgeIndex {
public:
    explicit EdgeIndex(const std::vector<Edge> &edges)
        : m_edges(edges)
        , m_used(edges.size())
    {
        // Indices are pushed in descending order, so each bucket's back is its lowest index and
        // the lookup prefers edges in input order.
        for (size_t i = edges.size(); i-- > 0;) {
            m_starting[{edges[i].from.x(), edges[i].from.y()}].push_back(i);
            m_ending[{edges[i].to.x(), edges[i].to.y()}].push_back(i);
        }
    }

    bool used(size_t i) const { return m_used[i]; }
    void use(size_t i) { m_used[i] = true; }

    // An unused edge leaving p as stored, else one arriving at p, to be walked backwards.
    std::optional<std::pair<size_t, bool>> leaving(const QPointF &p)
    {
        if (auto i = unusedAt(m_starting, p))
            return std::pair {*i, false};
        if (auto i = unusedAt(m_ending, p))
            return std::pair {*i, true};
        return std::nullopt;
    }

private:
    using Buckets = std::unordered_map<PointKey, std::vector<size_t>, PointHash>;

    // Used entries are popped lazily from the back; what remains at the back is the lowest-indexed
    // unused edge at p.
    std::optional<size_t> unusedAt(Buckets &buckets, const QPointF &p)
    {
        auto it = buckets.find({p.x(), p.y()});
        if (it == buckets.end())
            return std::nullopt;
        auto &bucket = it->second;
        while (!bucket.empty() && m_used[bucket.back()])
            bucket.pop_back();
        if (bucket.empty())
            return std::nullopt;
        return bucket.back();
    }

    // Held by reference, so the edge vector must outlive the index.
    const std::vector<Edge> &m_edges;
    std::vector<bool> m_used;
    Buckets m_starting, m_ending;
};

// Follows edge ends to edge starts until each contour closes, whatever order the edges came in.
// Converters mark the fill on the wrong side of some edges; Flash fills a style by the parity
// of all its edges, so where no edge leaves a point as stored, one arriving there is walked
// backwards rather than leaving the contour open, which would fill a wedge across it.
QPainterPath joinContours(const std::vector<Edge> &edges, ShapeStats &stats)
{
    // Example of the backward walk: A (0,0)→(10,0), B (10,0)→(10,10) and a misdirected C
    // (0,0)→(10,10). A leads to B; nothing starts at (10,10), so C is taken backwards as
    // (10,10)→(0,0), which closes the contour and counts one reversed edge.
    EdgeIndex index(edges);
    QPainterPath path;
    stats.edges += edges.size();
    // Every edge not yet consumed starts a new contour at its own start point.
    for (size_t first = 0; first < edges.size(); ++first) {
        if (index.used(first))
            continue;
        QPointF start = edges[first].from;
        path.moveTo(start);
        std::optional<std::pair<size_t, bool>> current = std::pair {first, false};
        while (current) {
            auto [i, backwards] = *current;
            index.use(i);
            const Edge e = backwards ? reversed(edges[i]) : edges[i];
            stats.reversedEdges += backwards;
            appendEdge(path, e);
            // Exact equality with the start point closes the contour.
            if (e.to == start)
                break;
            current = index.leaving(e.to);
            // With no edge left at this end, the contour stops open and closeSubpath joins it back
            // to the start with a straight line.
            stats.openContours += !current;
        }
        path.closeSubpath();
    }
    return path;
}

// Segments of one line index are chained in record order. A segment that begins where the pen
// stands continues the subpath; otherwise a new subpath starts. A subpath that ends at its own
// start is closed so its joins meet rather than leaving two caps.
QPainterPath strokePath(const StyleGroup &group, int line)
{
    QPainterPath path;
    QPointF subpathStart;
    auto finishSubpath = [&] {
        if (path.elementCount() > 1 && path.currentPosition() == subpathStart)
            path.closeSubpath();
    };
    for (const Segment &s : group.segments) {
        // Line index 0 means no line; callers ask only for indices from 1.
        if (s.line != line || s.edges.empty())
            continue;
        if (path.elementCount() == 0 || path.currentPosition() != s.edges.front().from) {
            finishSubpath();
            subpathStart = s.edges.front().from;
            path.moveTo(subpathStart);
        }
        for (const Edge &e : s.edges)
            appendEdge(path, e);
    }
    finishSubpath();
    return path;
}

// The result is truncated toward zero: lerp<uint8_t>(0, 255, 0.5) gives 127 and lerp(200, 100,
// 0.5) gives 150.
template <typename T> T lerp(T a, T b, double t)
{
    return T(a + (b - a) * t);
}

Rgba lerp(Rgba a, Rgba b, double t)
{
    return {
        lerp<uint8_t>(a.r, b.r, t), lerp<uint8_t>(a.g, b.g, t), lerp<uint8_t>(a.b, b.b, t), lerp<uint8_t>(a.a, b.a, t)};
}

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

QTransform lerp(const QTransform &a, const QTransform &b, double t)
{
    return QTransform(lerp(a.m11(), b.m11(), t), lerp(a.m12(), b.m12(), t), lerp(a.m21(), b.m21(), t),
        lerp(a.m22(), b.m22(), t), lerp(a.dx(), b.dx(), t), lerp(a.dy(), b.dy(), t));
}

// Kind, bitmap, spread and flags come from a. Stops are blended pairwise up to the shorter list,
// and any extra stops of a stay as they are.
FillStyle lerp(const FillStyle &a, const FillStyle &b, double t)
{
    FillStyle f = a;
    f.color = lerp(a.color, b.color, t);
    f.matrix = lerp(a.matrix, b.matrix, t);
    for (size_t i = 0; i < f.gradient.stops.size() && i < b.gradient.stops.size(); ++i) {
        f.gradient.stops[i].ratio = lerp(a.gradient.stops[i].ratio, b.gradient.stops[i].ratio, t);
        f.gradient.stops[i].color = lerp(a.gradient.stops[i].color, b.gradient.stops[i].color, t);
    }
    return f;
}

// A morph fill style: the start and end forms of one style.
std::pair<FillStyle, FillStyle> readMorphFill(Reader &r)
{
    FillStyle a, b;
    int type = r.u8();
    // A solid morph fill is the start colour then the end colour, both RGBA.
    if (type == 0x00) {
        a.color = r.rgba();
        b.color = r.rgba();
    } else if (type == 0x10 || type == 0x12 || type == 0x13) {
        a.kind = b.kind = type == 0x10 ? FillKind::Linear : FillKind::Radial;
        a.matrix = r.matrix();
        b.matrix = r.matrix();
        // The gradient's bit fields begin on a byte boundary after the matrices.
        r.align();
        a.gradient.spread = b.gradient.spread = int(r.ubits(2));
        a.gradient.interpolation = b.gradient.interpolation = int(r.ubits(2));
        int count = int(r.ubits(4));
        // Each stop carries the start ratio and colour, then the end ratio and colour.
        for (int i = 0; i < count; ++i) {
            double ra = r.u8() / 255.0;
            Rgba ca = r.rgba();
            double rb = r.u8() / 255.0;
            Rgba cb = r.rgba();
            a.gradient.stops.push_back({ra, ca});
            b.gradient.stops.push_back({rb, cb});
        }
    } else if (type >= 0x40 && type <= 0x43) {
        a.kind = b.kind = FillKind::Bitmap;
        a.bitmapId = b.bitmapId = r.u16();
        // Even types repeat and the two lowest are smoothed, as in readFillStyle.
        a.repeat = b.repeat = (type & 1) == 0;
        a.smooth = b.smooth = type < 0x42;
        a.matrix = r.matrix();
        b.matrix = r.matrix();
    } else {
        throw ParseError("unknown morph fill style " + std::to_string(type));
    }
    return {a, b};
}

std::pair<LineStyle, LineStyle> readMorphLine(Reader &r, int morphVersion)
{
    LineStyle a, b;
    a.width = r.u16();
    b.width = r.u16();
    // Version 1 reads no flags word. In version 2 the flags land in a; without a fill, the code
    // falls through to copy them to b and read two colours.
    if (morphVersion >= 2 && readLineFlags(r, a)) {
        auto [fa, fb] = readMorphFill(r);
        a.fill = fa;
        b.fill = fb;
        b.cap = a.cap;
        b.join = a.join;
        return {a, b};
    }
    b.cap = a.cap;
    b.join = a.join;
    b.noHScale = a.noHScale;
    b.noVScale = a.noVScale;
    a.color = r.rgba();
    b.color = r.rgba();
    return {a, b};
}

// Flattened in record order across every group and segment, which is the order pairEndEdges pairs
// them in.
std::vector<Edge> allEdges(const ShapeOutline &outline)
{
    std::vector<Edge> edges;
    for (const StyleGroup &g : outline.groups) {
        for (const Segment &s : g.segments)
            edges.insert(edges.end(), s.edges.begin(), s.edges.end());
    }
    return edges;
}

// The end form keeps the start's styles and structure; only its edges come from the end records.
void pairEndEdges(const ShapeOutline &start, const std::vector<Edge> &endEdges, ShapeOutline &end)
{
    // Edges are matched by position: if the end records have fewer edges, the leftovers keep their
    // start positions, and extra end edges are dropped. Styles are cleared here; the caller puts
    // the end styles on the first group.
    end.groups = start.groups;
    size_t next = 0;
    for (StyleGroup &g : end.groups) {
        g.fills.clear();
        g.lines.clear();
        for (Segment &s : g.segments) {
            for (Edge &e : s.edges) {
                if (next < endEdges.size())
                    e = endEdges[next++];
            }
        }
    }
}

} // namespace

// Both limits are checked before either count drops, so the error comes on the first edge beyond a
// limit. Every record list in this file is preceded by a call to startShape.
void EdgeBudget::spend()
{
    if (m_shapeLeft == 0)
        throw ParseError("shape has more than " + std::to_string(MaxShapeEdges) + " edges");
    if (m_movieLeft == 0)
        throw ParseError("movie has more than " + std::to_string(MaxMovieEdges) + " edges");
    --m_shapeLeft;
    --m_movieLeft;
}

FillStyle readFillStyle(Reader &r, int shapeVersion)
{
    FillStyle f;
    int type = r.u8();
    switch (type) {
    case 0x00:
        f.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
        return f;
    case 0x10:
    case 0x12:
    case 0x13:
        // Types 0x10, 0x12 and 0x13 are linear, radial and focal; only focal reads a focal point
        // after its stops.
        f.kind = type == 0x10 ? FillKind::Linear : type == 0x12 ? FillKind::Radial : FillKind::Focal;
        f.matrix = r.matrix();
        f.gradient = readGradient(r, shapeVersion, type == 0x13);
        return f;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        f.kind = FillKind::Bitmap;
        f.bitmapId = r.u16();
        f.matrix = r.matrix();
        // Even bitmap types repeat the image and the two lowest smooth it.
        f.repeat = (type & 1) == 0;
        f.smooth = type < 0x42;
        return f;
    default:
        throw ParseError("unknown fill style type " + std::to_string(type));
    }
}

ShapeOutline readShapeOutline(Reader &r, int shapeVersion, EdgeBudget &budget)
{
    ShapeOutline out;
    StyleGroup first;
    // The header's style arrays form the first group; further groups come from new-styles records.
    first.fills = readStyles(r, shapeVersion, readFillStyle);
    first.lines = readStyles(r, shapeVersion, readLineStyle);
    out.groups.push_back(std::move(first));
    budget.startShape();
    readRecords(r, shapeVersion, false, out, budget);
    return out;
}

Shape buildShape(const ShapeOutline &outline)
{
    Shape shape;
    for (const StyleGroup &group : outline.groups) {
        ShapeLayer layer;
        // Fill indices in records are 1-based, so style i is index i + 1. A style with no edges
        // adds no path, but each group still adds a layer, keeping layers in step with groups.
        for (size_t i = 0; i < group.fills.size(); ++i) {
            QPainterPath path = joinContours(directedEdges(group, int(i + 1)), shape.stats);
            if (path.isEmpty())
                continue;
            path.setFillRule(outline.winding ? Qt::WindingFill : Qt::OddEvenFill);
            layer.fills.emplace_back(group.fills[i], std::move(path));
        }
        for (size_t i = 0; i < group.lines.size(); ++i) {
            QPainterPath path = strokePath(group, int(i + 1));
            if (!path.isEmpty())
                layer.lines.emplace_back(group.lines[i], std::move(path));
        }
        shape.layers.push_back(std::move(layer));
    }
    return shape;
}

QPainterPath readGlyph(Reader &r, EdgeBudget &budget)
{
    // Glyph records are read as version 1 and carry no style arrays; an outline of just the end
    // record has no group and yields an empty path.
    ShapeOutline outline;
    budget.startShape();
    readRecords(r, 1, true, outline, budget);
    if (outline.groups.empty())
        return {};
    ShapeStats stats;
    QPainterPath path = joinContours(directedEdges(outline.groups.front(), 1), stats);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

MorphShape readMorphShape(Reader &r, int morphVersion, EdgeBudget &budget)
{
    MorphShape morph;
    morph.bounds = r.rect();
    // The end bounds, the version 2 edge bounds and the scaling flags are read only to reach the
    // styles.
    r.rect(); // end bounds
    if (morphVersion >= 2) {
        r.rect();
        r.rect();
        r.u8(); // stroke scaling flags
    }
    r.u32(); // offset of the end edges: they follow the start edges directly
    StyleGroup startGroup, endGroup;
    // Version 2 is passed so that the 0xFF escape to a 16-bit count applies.
    size_t fillCount = readStyleCount(r, 2);
    for (size_t i = 0; i < fillCount; ++i) {
        auto [a, b] = readMorphFill(r);
        startGroup.fills.push_back(a);
        endGroup.fills.push_back(b);
    }
    size_t lineCount = readStyleCount(r, 2);
    for (size_t i = 0; i < lineCount; ++i) {
        auto [a, b] = readMorphLine(r, morphVersion);
        startGroup.lines.push_back(a);
        endGroup.lines.push_back(b);
    }
    morph.start.groups.push_back(std::move(startGroup));
    budget.startShape();
    readRecords(r, 2, false, morph.start, budget);
    // The end records start on a byte boundary after the start's end record.
    r.align();
    ShapeOutline endRecords;
    budget.startShape();
    readRecords(r, 2, false, endRecords, budget);
    pairEndEdges(morph.start, allEdges(endRecords), morph.end);
    morph.end.groups.front().fills = endGroup.fills;
    morph.end.groups.front().lines = endGroup.lines;
    return morph;
}

ShapeOutline interpolateMorph(const MorphShape &morph, double t)
{
    // The end comes from pairEndEdges, which copied the start's groups, so segment and edge counts
    // match index for index and the unchecked indexing below stays in range.
    ShapeOutline out = morph.start;
    for (size_t g = 0; g < out.groups.size() && g < morph.end.groups.size(); ++g) {
        StyleGroup &group = out.groups[g];
        const StyleGroup &end = morph.end.groups[g];
        for (size_t i = 0; i < group.fills.size() && i < end.fills.size(); ++i)
            group.fills[i] = lerp(group.fills[i], end.fills[i], t);
        for (size_t i = 0; i < group.lines.size() && i < end.lines.size(); ++i) {
            group.lines[i].width = lerp(group.lines[i].width, end.lines[i].width, t);
            group.lines[i].color = lerp(group.lines[i].color, end.lines[i].color, t);
            if (group.lines[i].fill && end.lines[i].fill)
                group.lines[i].fill = lerp(*group.lines[i].fill, *end.lines[i].fill, t);
        }
        for (size_t s = 0; s < group.segments.size(); ++s) {
            auto &edges = group.segments[s].edges;
            const auto &endEdges = end.segments[s].edges;
            for (size_t e = 0; e < edges.size(); ++e) {
                const Edge &b = endEdges[e];
                Edge &a = edges[e];
                // A straight edge paired with a curve becomes a curve through its midpoint.
                QPointF ca = a.curve ? a.control : (a.from + a.to) / 2;
                QPointF cb = b.curve ? b.control : (b.from + b.to) / 2;
                a.curve = a.curve || b.curve;
                a.from = lerp(a.from, b.from, t);
                a.to = lerp(a.to, b.to, t);
                a.control = lerp(ca, cb, t);
            }
        }
    }
    return out;
}

} // namespace swf
