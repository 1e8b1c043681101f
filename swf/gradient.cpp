#include "swf/gradient.h"

#include "swf/render.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace swf {

namespace {

// Gradients are defined on a square of 32768 twips centred on the origin.
constexpr double GradientHalfSize = 16384;

// A sharp step: the new colour starts this far after the old one. Devices keep only one of the
// stops that share a place.
constexpr double Step = 1e-6;

// sRGB's transfer functions, between a stored value and its light.
double toLight(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double fromLight(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// The colour a part t of the way from a to b, mixed in light or straight in the stored values.
QColor mixed(const QColor &a, const QColor &b, double t, bool inLight)
{
    auto mix = [t, inLight](float u, float v) {
        return inLight ? float(fromLight(toLight(u) + (toLight(v) - toLight(u)) * t)) : float(u + (v - u) * t);
    };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
        float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// A stretch of a ramp over which the colour runs evenly (in the gradient's colour space) from
// one colour to another.
struct RampPiece {
    double from, to;
    QColor fromColor, toColor;
};

// The colour a place within a piece shows.
QColor colorAt(const RampPiece &piece, double place, bool inLight)
{
    const double t = piece.to > piece.from ? (place - piece.from) / (piece.to - piece.from) : 0;
    return mixed(piece.fromColor, piece.toColor, t, inLight);
}

// The ramp with a piece of one colour laid over it: what it covers is cut away.
void overlay(std::vector<RampPiece> &pieces, const RampPiece &flat, bool inLight)
{
    std::vector<RampPiece> out {flat};
    for (const RampPiece &piece : pieces) {
        if (piece.to <= flat.from || piece.from >= flat.to) {
            out.push_back(piece);
            continue;
        }
        if (piece.from < flat.from)
            out.push_back({piece.from, flat.from, piece.fromColor, colorAt(piece, flat.from, inLight)});
        if (piece.to > flat.to)
            out.push_back({flat.to, piece.to, colorAt(piece, flat.to, inLight), piece.toColor});
    }
    std::stable_sort(out.begin(), out.end(), [](const RampPiece &a, const RampPiece &b) { return a.from < b.from; });
    pieces = std::move(out);
}

// Flash's ramp is a table of 256 places, place r showing ratio r. Of stops that follow each other
// in the file sharing one ratio, each but the last shows as a line of its own colour one place
// wide, in file order from that ratio's place on; the last starts the stretch that follows,
// underneath the lines.
template <typename ColorOf>
void overlayLinesOfSharedRatios(std::vector<RampPiece> &pieces, const Gradient &g, ColorOf colorOf, bool inLight)
{
    constexpr double RampPlace = 1.0 / 256;
    size_t inRun = 0;
    for (size_t i = 0; i + 1 < g.stops.size(); ++i) {
        inRun = i > 0 && g.stops[i].ratio == g.stops[i - 1].ratio ? inRun + 1 : 0;
        if (g.stops[i + 1].ratio != g.stops[i].ratio)
            continue;
        const double place = std::round(g.stops[i].ratio * 255) + double(inRun);
        const double from = std::min(place * RampPlace, 1.0);
        const double to = std::min(from + RampPlace, 1.0);
        if (to > from)
            overlay(pieces, {from, to, colorOf(i), colorOf(i)}, inLight);
    }
}

// Flash colours a place of the ramp from the first stop in file order whose ratio reaches it,
// mixed with the stop just before that one in the file, whatever its ratio: a stop out of order
// still starts the stretch that follows it, and of stops sharing a ratio the first ends the
// stretch up to it while the last starts the next. Below the first stop's ratio the ramp keeps
// its colour, and beyond every ratio the last stop's colour, padding that repeat and reflect
// spreads carry along with the rest of the ramp. However many stops the file has, all are taken.
std::vector<RampPiece> flashRamp(const Gradient &g, const ColorTransform &cx, bool inLight)
{
    if (g.stops.empty())
        return {};
    auto colorOf = [&](size_t i) { return toQColor(cx.apply(g.stops[i].color)); };
    double reached = g.stops.front().ratio;
    std::vector<RampPiece> pieces {{0, reached, colorOf(0), colorOf(0)}};
    for (size_t i = 1; i < g.stops.size(); ++i) {
        const double before = g.stops[i - 1].ratio, ratio = g.stops[i].ratio;
        if (ratio <= reached)
            continue;
        const double t = (reached - before) / (ratio - before);
        pieces.push_back({reached, ratio, mixed(colorOf(i - 1), colorOf(i), t, inLight), colorOf(i)});
        reached = ratio;
    }
    const QColor last = colorOf(g.stops.size() - 1);
    pieces.push_back({reached, 1, last, last});
    overlayLinesOfSharedRatios(pieces, g, colorOf, inLight);
    return pieces;
}

// The stops after from up to to of a linear-RGB ramp: as few as keep the device's straight mix
// between them within half a colour level of the mix in light.
void appendMixedInLight(QGradientStops &ramp, const QGradientStop &from, const QGradientStop &to)
{
    constexpr int Samples = 128;
    constexpr double Tolerance = 0.5 / 255;
    std::array<QColor, Samples + 1> exact;
    for (int k = 0; k <= Samples; ++k)
        exact[size_t(k)] = mixed(from.second, to.second, double(k) / Samples, true);
    auto straightEnough = [&exact](int a, int b) {
        for (int k = a + 1; k < b; ++k) {
            const double t = double(k - a) / (b - a);
            for (auto channel : {&QColor::redF, &QColor::greenF, &QColor::blueF}) {
                const double u = (exact[size_t(a)].*channel)(), v = (exact[size_t(b)].*channel)();
                if (std::abs(u + (v - u) * t - (exact[size_t(k)].*channel)()) > Tolerance)
                    return false;
            }
        }
        return true;
    };
    for (int a = 0; a < Samples;) {
        int b = a + 1;
        while (b < Samples && straightEnough(a, b + 1))
            ++b;
        ramp.append({from.first + (to.first - from.first) * b / Samples, exact[size_t(b)]});
        a = b;
    }
}

// The ramp over the whole cycles first..last of a repeating or reflecting spread, as one ramp
// from 0 to 1.
QGradientStops spreadOut(const QGradientStops &ramp, int spread, int first, int last)
{
    QGradientStops out;
    const double span = last - first;
    for (int cycle = first; cycle < last; ++cycle) {
        const bool mirrored = spread == 1 && cycle % 2 != 0;
        for (qsizetype i = 0; i < ramp.size(); ++i) {
            const QGradientStop &stop = ramp[mirrored ? ramp.size() - 1 - i : i];
            const double place = (cycle - first + (mirrored ? 1 - stop.first : stop.first)) / span;
            out.append({out.isEmpty() ? place : std::max(place, out.back().first + Step), stop.second});
        }
    }
    return out;
}

QPointF focalPointOf(const FillStyle &f)
{
    // Qt draws nothing for a focal point on the circle itself.
    return QPointF(f.gradient.focalPoint * GradientHalfSize * 0.999, 0);
}

// How far along the gradient a point of its square lies, 0 at the start and 1 at the end:
// across the square for a linear gradient, out from the focal point to the circle for a radial one.
double gradientPlace(const FillStyle &f, const QPointF &p)
{
    if (f.kind == FillKind::Linear)
        return (p.x() + GradientHalfSize) / (2 * GradientHalfSize);
    // The circle of place t has its centre at focal * (1 - t) and the radius t * GradientHalfSize.
    const QPointF focal = focalPointOf(f);
    const QPointF d = p - focal;
    const double squeeze = GradientHalfSize * GradientHalfSize - QPointF::dotProduct(focal, focal);
    const double along = QPointF::dotProduct(d, focal);
    return (along + std::sqrt(along * along + QPointF::dotProduct(d, d) * squeeze)) / squeeze;
}

// The whole cycles of the gradient that the area (in the square's space) reaches into. Places
// grow towards the corners of an area, both across a linear gradient and out of a radial one.
std::pair<int, int> cyclesOver(const FillStyle &f, const QRectF &square)
{
    double low = INFINITY, high = -INFINITY;
    for (const QPointF &corner : {square.topLeft(), square.topRight(), square.bottomLeft(), square.bottomRight()}) {
        low = std::min(low, gradientPlace(f, corner));
        high = std::max(high, gradientPlace(f, corner));
    }
    if (f.kind != FillKind::Linear || !std::isfinite(low))
        low = 0;
    const double first = std::floor(low);
    return {int(first), int(std::max(first + 1, std::ceil(std::min(high, first + MaxSpreadCycles + 1))))};
}

} // namespace

QGradientStops gradientStops(const Gradient &gradient, const ColorTransform &cx)
{
    const bool inLight = gradient.interpolation == 1;
    const std::vector<RampPiece> pieces = flashRamp(gradient, cx, inLight);
    if (pieces.empty())
        return {};
    QGradientStops stops {{0, pieces.front().fromColor}};
    for (const RampPiece &piece : pieces) {
        if (piece.to <= piece.from)
            continue;
        if (piece.fromColor != stops.back().second)
            stops.append({std::min(piece.from + Step, piece.to), piece.fromColor});
        const QGradientStop start {piece.from, piece.fromColor}, end {piece.to, piece.toColor};
        if (inLight)
            appendMixedInLight(stops, start, end);
        else
            stops.append(end);
    }
    return stops;
}

QBrush gradientBrush(const FillStyle &fill, const ColorTransform &cx, const QRectF &area)
{
    QGradientStops stops = gradientStops(fill.gradient, cx);
    if (stops.isEmpty())
        return QBrush(Qt::transparent);
    QGradient::Spread spread = fill.gradient.spread == 1 ? QGradient::ReflectSpread
        : fill.gradient.spread == 2                      ? QGradient::RepeatSpread
                                                         : QGradient::PadSpread;
    int first = 0, last = 1;
    if (spread != QGradient::PadSpread && !area.isEmpty() && fill.matrix.isInvertible()) {
        std::tie(first, last) = cyclesOver(fill, fill.matrix.inverted().mapRect(area));
        if (last - first <= MaxSpreadCycles) {
            stops = spreadOut(stops, fill.gradient.spread, first, last);
            spread = QGradient::PadSpread;
        } else {
            first = 0;
            last = 1;
        }
    }
    QGradient gradient;
    if (fill.kind == FillKind::Linear) {
        gradient = QLinearGradient(GradientHalfSize * (2 * first - 1), 0, GradientHalfSize * (2 * last - 1), 0);
    } else {
        const QPointF focal = focalPointOf(fill);
        gradient = QRadialGradient(focal * (1 - last), GradientHalfSize * last, focal);
    }
    gradient.setStops(stops);
    gradient.setSpread(spread);
    QBrush brush(gradient);
    brush.setTransform(fill.matrix);
    return brush;
}

} // namespace swf
