/*
 * Draws the shell's pictures in code with QPainter instead of loading image files: caption
 * buttons, logo, title bar, frame edges, tab, menu, tray, question and read-mode pictures. Each
 * public function passes a key and a painting lambda to drawn, which paints once per size and
 * pixel ratio and keeps the result in QPixmapCache, so repeated calls cost a lookup. Small glyphs
 * share one 24 x 24 design box that drawGlyph scales into the target. applyDarkroom sets the
 * Fusion style, the dark palette, a font that can show Chinese and the style sheet on the
 * application, in that order.
 */
#include "artwork.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmapCache>
#include <QRadialGradient>
#include <QStyleFactory>

#include <cmath>
#include <functional>

namespace shell::art {

namespace {

// One dark style: graphite greys, one calm blue accent, near-white glyphs.
namespace colour {
const QColor window(0x1e, 0x21, 0x26);
const QColor base(0x17, 0x1a, 0x1e);
const QColor panel(0x26, 0x2a, 0x30);
const QColor raised(0x2f, 0x34, 0x3b);
const QColor line(0x3a, 0x40, 0x48);
const QColor deep(0x12, 0x14, 0x17);
const QColor ink(0xe8, 0xeb, 0xee);
const QColor mutedInk(0x63, 0x6b, 0x74);
const QColor accent(0x3b, 0x8e, 0xde);
const QColor accentLight(0x6a, 0xb0, 0xf0);
const QColor accentDark(0x23, 0x64, 0xa8);
const QColor paper(0xdd, 0xe3, 0xea);
// The danger pair is used only for the close button's hover and pressed looks.
const QColor danger(0xd9, 0x45, 0x3c);
const QColor dangerDark(0xa3, 0x2d, 0x26);
} // namespace colour

using Painting = std::function<void(QPainter &, QSizeF)>;

// Falls back to a ratio of 1 when there is no application or only a QCoreApplication, since
// qGuiApp is usable only with a GUI application instance.
double screenRatio()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               ? qGuiApp->devicePixelRatio()
               : 1.0;
}

// Draws a picture once per size and pixel ratio; the cache keeps it for the next caller.
QPixmap drawn(const QString &key, QSize size, double ratio, const Painting &paint)
{
    // The key carries size and ratio, so a caller's key needs to name only what else the painting
    // depends on; "logo" at 50 x 32 and ratio 2 becomes "pemra-art/logo/50x32@2".
    const QString fullKey = QStringLiteral("pemra-art/%1/%2x%3@%4")
                                .arg(key)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(ratio);
    QPixmap picture;
    // An empty size returns a null pixmap and caches nothing; a cache hit returns the stored
    // picture without painting again.
    if (size.isEmpty() || QPixmapCache::find(fullKey, &picture))
        return picture;
    // The pixmap is sized in device pixels: 16 x 16 at ratio 2 gives 32 x 32, while
    // setDevicePixelRatio lets the painting still work in 16 x 16 logical units.
    picture = QPixmap((QSizeF(size) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    // Cleared to transparent first because a new QPixmap holds undefined contents.
    picture.fill(Qt::transparent);
    {
        // The painter lives in its own block so painting ends before the picture is cached and
        // returned.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QSizeF(size));
    }
    // The cache may evict entries when it runs past its limit; the next call then paints again.
    QPixmapCache::insert(fullKey, picture);
    return picture;
}

QPixmap drawn(const QString &key, QSize size, const Painting &paint)
{
    // Uses the ratio at call time; a picture drawn earlier stays cached under the key of the ratio
    // it was drawn for.
    return drawn(key, size, screenRatio(), paint);
}

// An icon holding crisp pictures for ordinary and doubled pixel ratios.
QIcon iconOf(const QString &key, QList<QSize> sizes, const Painting &paint)
{
    // Each size is added at ratios 1 and 2, so four sizes give eight pixmaps, each cached under
    // its own key.
    QIcon icon;
    for (const QSize size : sizes)
        for (const double ratio : {1.0, 2.0})
            icon.addPixmap(drawn(key, size, ratio, paint));
    return icon;
}

QLinearGradient vertical(QRectF area, QColor top, QColor bottom)
{
    // Runs from the top edge to the bottom edge of area, in the painter's current coordinates.
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QPen stroke(QColor colour, double width)
{
    // Round caps and joins give each stroke soft ends and corners.
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---- glyphs: drawn in a 24 x 24 box, scaled to the picture --------------------------------

enum class Glyph { Catalog, Download, Reading, MyPapers, Play, Pause, Settings, Answer };

// A sheet with a folded corner.
QPainterPath sheetPath(QRectF r, double fold)
{
    // Cuts the top-right corner along a diagonal of length fold on each side; for r = (7, 3, 13,
    // 16) and fold 4 the outline runs (7,3), (16,3), (20,7), (20,19), (7,19).
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    return path;
}

void drawSheetLines(QPainter &p, double left, double right, double top, int count, double gap)
{
    // Lines sit gap apart from top down, and the last stops halfway between left and right; from 7
    // to 14 with three lines, the third ends at 10.5.
    for (int i = 0; i < count; ++i) {
        const double y = top + i * gap;
        p.drawLine(QPointF(left, y), QPointF(i == count - 1 ? (left + right) / 2 : right, y));
    }
}

void glyphCatalog(QPainter &p, double w, QColor ink, QColor accent)
{
    // The back sheet is outlined only; the front sheet, filled with the accent, is drawn after it
    // and covers the overlap.
    p.setPen(stroke(ink, w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(sheetPath(QRectF(7, 3, 13, 16), 4));
    p.setBrush(accent);
    p.drawPath(sheetPath(QRectF(4, 6, 13, 15), 4));
    p.setPen(stroke(ink, w * 0.85));
    // Three lines at y 11.5, 14.5 and 17.5 on the front sheet, in a slightly thinner pen.
    drawSheetLines(p, 7, 14, 11.5, 3, 3);
}

void glyphDownload(QPainter &p, double w, QColor ink, QColor accent)
{
    // The arrow is drawn a little heavier than the tray below it.
    p.setPen(stroke(accent, w * 1.15));
    p.drawLine(QPointF(12, 3), QPointF(12, 14.5));
    p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
    p.setPen(stroke(ink, w));
    p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20.5), QPointF(20, 20.5), QPointF(20, 15)}));
}

void glyphReading(QPainter &p, double w, QColor ink, QColor accent)
{
    QPainterPath left, right;
    left.moveTo(12, 7);
    left.cubicTo(9, 5, 6, 5, 3, 6);
    left.lineTo(3, 19);
    left.cubicTo(6, 18, 9, 18, 12, 20);
    left.closeSubpath();
    // Mirrors the left page about x = 12 (x becomes 24 - x), so both pages share the spine at 12
    // and the outer edge at 3 maps to 21.
    right = QTransform(-1, 0, 0, 1, 24, 0).map(left);
    p.setPen(stroke(ink, w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(left);
    // Only the right page is filled, giving the open book one plain and one coloured side.
    p.setBrush(accent);
    p.drawPath(right);
    p.setPen(stroke(ink, w * 0.8));
    p.drawLine(QPointF(5.5, 10), QPointF(9.5, 10.8));
    p.drawLine(QPointF(5.5, 13.5), QPointF(9.5, 14.3));
}

void glyphMyPapers(QPainter &p, double w, QColor ink, QColor accent)
{
    QPainterPath folder;
    folder.moveTo(3, 6);
    folder.lineTo(9, 6);
    folder.lineTo(11, 8);
    folder.lineTo(21, 8);
    folder.lineTo(21, 19);
    folder.lineTo(3, 19);
    folder.closeSubpath();
    p.setPen(stroke(ink, w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(folder);
    // A star marks the collection as the user's own.
    QPainterPath star;
    // Ten points alternate between outer radius 5 and inner radius 2.3, starting straight up at
    // -90 degrees and stepping 36 degrees; the first point starts the path and the rest extend it.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 2.3 : 5.0;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(12 + radius * std::cos(angle), 14 + radius * std::sin(angle));
        i ? star.lineTo(point) : star.moveTo(point);
    }
    star.closeSubpath();
    // A thin accent pen over the accent fill rounds the star's tips without changing its colour.
    p.setPen(stroke(accent, w * 0.6));
    p.setBrush(accent);
    p.drawPath(star);
}

void glyphPlay(QPainter &p, double w, QColor ink, QColor accent)
{
    p.setPen(stroke(ink, w));
    p.setBrush(accent);
    p.drawPolygon(QPolygonF({QPointF(7, 4.5), QPointF(19.5, 12), QPointF(7, 19.5)}));
}

void glyphPause(QPainter &p, double w, QColor ink, QColor accent)
{
    p.setPen(stroke(ink, w));
    p.setBrush(accent);
    // Two bars 4.5 wide with a gap of 3.5 between them, corners rounded by 1.
    p.drawRoundedRect(QRectF(5.5, 4.5, 4.5, 15), 1, 1);
    p.drawRoundedRect(QRectF(14, 4.5, 4.5, 15), 1, 1);
}

void glyphSettings(QPainter &p, double w, QColor ink, QColor accent)
{
    QPainterPath gear;
    const int teeth = 8;
    // Thirty-two points 11.25 degrees apart; i % 4 < 2 puts two in a row on the outer radius 9.5
    // and the next two on the inner radius 7, making eight flat-topped teeth, and the half-step
    // offset centres the first tooth on angle 0.
    for (int i = 0; i < teeth * 4; ++i) {
        const double radius = (i % 4 < 2) ? 9.5 : 7.0;
        const double angle = (i - 0.5) * 2 * M_PI / (teeth * 4);
        const QPointF point(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        i ? gear.lineTo(point) : gear.moveTo(point);
    }
    gear.closeSubpath();
    p.setPen(stroke(ink, w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(gear);
    p.setBrush(accent);
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
}

void glyphAnswer(QPainter &p, double w, QColor ink, QColor accent)
{
    p.setPen(stroke(ink, w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(sheetPath(QRectF(4.5, 3, 15, 18), 4.5));
    p.setPen(stroke(accent, w * 1.25));
    // The check mark is drawn in the accent, a quarter heavier than the sheet outline.
    p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
}

void drawGlyph(QPainter &p, Glyph glyph, QRectF box, double strokePixels, QColor ink, QColor accent)
{
    // Only the width is used, so the box is treated as square; a box 32 wide gives a scale of 4/3.
    const double scale = box.width() / 24.0;
    // save and restore keep this translation and scale from reaching the caller's painter.
    p.save();
    p.translate(box.topLeft());
    p.scale(scale, scale);
    // Dividing by the scale makes the stroke come out strokePixels wide after scaling: 2.2 at
    // scale 4/3 is drawn as 1.65 glyph units.
    const double w = strokePixels / scale;
    switch (glyph) {
    case Glyph::Catalog: glyphCatalog(p, w, ink, accent); break;
    case Glyph::Download: glyphDownload(p, w, ink, accent); break;
    case Glyph::Reading: glyphReading(p, w, ink, accent); break;
    case Glyph::MyPapers: glyphMyPapers(p, w, ink, accent); break;
    case Glyph::Play: glyphPlay(p, w, ink, accent); break;
    case Glyph::Pause: glyphPause(p, w, ink, accent); break;
    case Glyph::Settings: glyphSettings(p, w, ink, accent); break;
    case Glyph::Answer: glyphAnswer(p, w, ink, accent); break;
    }
    p.restore();
}

// A rounded badge filled with the accent, lit from above.
void drawBadge(QPainter &p, QRectF area, double radius)
{
    // The border is a shade darker than accentDark, and the outline is inset by half a pixel so
    // the 1 px pen lies fully inside area.
    p.setPen(QPen(colour::accentDark.darker(140), 1));
    p.setBrush(vertical(area, colour::accentLight, colour::accentDark));
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The shine covers the upper half, inset 1.5 at the top and sides and fading from translucent
    // white to nothing; its radius is one smaller so it nests inside the badge corners.
    QRectF shine = area.adjusted(1.5, 1.5, -1.5, -area.height() * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(shine, QColor(255, 255, 255, 70), QColor(255, 255, 255, 0)));
    p.drawRoundedRect(shine, radius - 1, radius - 1);
}

// The program's mark: a bold white "P" on the accent badge.
void drawMark(QPainter &p, QRectF area)
{
    drawBadge(p, area, area.width() * 0.22);
    // The letter is built from shapes so that it never depends on an installed font.
    const double u = area.width();
    QPainterPath stem, bowl, counter;
    stem.addRect(QRectF(0.28 * u, 0.18 * u, 0.15 * u, 0.64 * u));
    bowl.addRoundedRect(QRectF(0.28 * u, 0.18 * u, 0.46 * u, 0.40 * u), 0.2 * u, 0.2 * u);
    counter.addRoundedRect(QRectF(0.43 * u, 0.28 * u, 0.19 * u, 0.20 * u), 0.1 * u, 0.1 * u);
    // The bowl minus its counter, joined to the stem, forms one path, so the shadow and the fill
    // each cover any spot only once.
    QPainterPath letter = stem.united(bowl.subtracted(counter));
    letter.translate(area.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // A translucent black copy shifted down by 3 % of the height acts as a drop shadow under the
    // white letter.
    p.drawPath(letter.translated(0, area.height() * 0.03));
    p.setBrush(Qt::white);
    p.drawPath(letter);
}

// ---- caption buttons -----------------------------------------------------------------------

void drawCaptionGlyph(QPainter &p, CaptionKind kind, QRectF area, QColor ink)
{
    // The glyphs use fixed pixel sizes around the centre, about 9 px across, and do not grow with
    // the button.
    const QPointF c = area.center();
    p.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case CaptionKind::Menu:
        for (int dy : {-3, 0, 3})
            p.drawLine(QPointF(c.x() - 4.5, c.y() + dy), QPointF(c.x() + 4.5, c.y() + dy));
        break;
    case CaptionKind::Minimise:
        p.drawLine(QPointF(c.x() - 4.5, c.y() + 3), QPointF(c.x() + 4.5, c.y() + 3));
        break;
    case CaptionKind::Maximise:
        p.drawRect(QRectF(c.x() - 4.5, c.y() - 4, 9, 8));
        // A second line one pixel below the top edge thickens the top of the maximise box.
        p.drawLine(QPointF(c.x() - 4.5, c.y() - 3), QPointF(c.x() + 4.5, c.y() - 3));
        break;
    case CaptionKind::Restore:
        // The restore glyph is a front rectangle with only the top and right edges of a second
        // rectangle behind it.
        p.drawPolyline(QPolygonF({QPointF(c.x() - 2, c.y() - 2.5), QPointF(c.x() - 2, c.y() - 4.5),
                                  QPointF(c.x() + 5, c.y() - 4.5), QPointF(c.x() + 5, c.y() + 1.5),
                                  QPointF(c.x() + 3, c.y() + 1.5)}));
        p.drawRect(QRectF(c.x() - 5, c.y() - 2, 7, 6.5));
        break;
    case CaptionKind::Close:
        // Close alone uses a slightly wider pen with round ends.
        p.setPen(stroke(ink, 1.5));
        p.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
        p.drawLine(QPointF(c.x() + 4, c.y() - 4), QPointF(c.x() - 4, c.y() + 4));
        break;
    }
}

struct CaptionLook {
    // The two ends of the plate's gradient, its border colour and the glyph colour.
    QColor top, bottom, border, ink;
};

CaptionLook captionLook(CaptionKind kind, THButton::State state)
{
    // Only hover and pressed differ between the close button and the others; disabled and normal
    // look the same for every kind.
    const bool close = kind == CaptionKind::Close;
    switch (state) {
    case THButton::Hover:
        return close ? CaptionLook{colour::danger.lighter(115), colour::danger, colour::dangerDark, Qt::white}
                     : CaptionLook{colour::accentLight, colour::accent, colour::accentDark, Qt::white};
    case THButton::Pressed:
        return close ? CaptionLook{colour::dangerDark, colour::dangerDark.darker(115), colour::dangerDark.darker(130), Qt::white}
                     : CaptionLook{colour::accentDark, colour::accentDark.darker(115), colour::accentDark.darker(130), Qt::white};
    case THButton::Disabled:
        // Disabled buttons get a barely visible white plate and muted glyphs.
        return {QColor(255, 255, 255, 8), QColor(255, 255, 255, 4), QColor(255, 255, 255, 14), colour::mutedInk};
    case THButton::Normal:
        break;
    }
    // Normal, and any state the switch does not list, gets this look.
    return {QColor(255, 255, 255, 22), QColor(255, 255, 255, 10), QColor(255, 255, 255, 30), colour::ink};
}

// ---- read-mode pictures ----------------------------------------------------------------------

void drawPageText(QPainter &p, QRectF page)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour::paper);
    p.drawRect(page);
    // The heading line is thicker than the body lines: page height over 40, at least 1, against
    // height over 60, at least 0.8.
    p.setPen(QPen(QColor(0x8a, 0x94, 0x9f), std::max(1.0, page.height() / 40)));
    const double margin = page.width() * 0.12;
    p.drawLine(QPointF(page.left() + margin, page.top() + page.height() * 0.14),
               QPointF(page.center().x() + margin, page.top() + page.height() * 0.14));
    p.setPen(QPen(QColor(0xa9, 0xb2, 0xbc), std::max(0.8, page.height() / 60)));
    const int lines = 6;
    for (int i = 0; i < lines; ++i) {
        // Six body lines from 30 % of the height down in steps of 11 %, the last at 85 %; the last
        // ends at the centre like a paragraph's short final line.
        const double y = page.top() + page.height() * (0.3 + i * 0.11);
        const double end = i == lines - 1 ? page.center().x() : page.right() - margin;
        p.drawLine(QPointF(page.left() + margin, y), QPointF(end, y));
    }
}

// A screen with either the client's window holding the paper, or the paper alone.
void drawReadMode(QPainter &p, QSizeF size, bool fullScreen)
{
    // The screen leaves 16 px at the bottom for the stand: a 12 x 7 neck under the screen and a 40
    // x 4 foot 7 px above the bottom edge.
    const QRectF screen(2, 2, size.width() - 4, size.height() - 16);
    p.setPen(QPen(colour::line, 1.5));
    p.setBrush(colour::deep);
    p.drawRoundedRect(screen, 4, 4);
    const QRectF glass = screen.adjusted(4, 4, -4, -4);
    // The stand of the screen.
    p.setPen(Qt::NoPen);
    p.setBrush(colour::line);
    p.drawRect(QRectF(size.width() / 2 - 6, screen.bottom(), 12, 7));
    p.drawRoundedRect(QRectF(size.width() / 2 - 20, size.height() - 7, 40, 4), 2, 2);

    if (fullScreen) {
        p.setBrush(QColor(0x2a, 0x2e, 0x34));
        p.drawRect(glass);
        // The page is centred on the glass and 0.84 of its height wide; at 114 x 86 the glass is
        // 102 x 62 and the page about 52 x 58.
        drawPageText(p, QRectF(glass.center().x() - glass.height() * 0.42, glass.top() + 2,
                               glass.height() * 0.84, glass.height() - 4));
        return;
    }
    // In windowed mode a blue desktop holds a small client window, drawn from its frame inward.
    p.setBrush(vertical(glass, QColor(0x2c, 0x4a, 0x6a), QColor(0x1b, 0x2b, 0x3d)));
    p.drawRect(glass);
    const QRectF frame = glass.adjusted(8, 6, -8, -6);
    p.setBrush(colour::window);
    p.setPen(QPen(colour::deep, 1));
    p.drawRect(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(frame, colour::raised, colour::panel));
    // A 6 px title strip, then three small tabs, the first in the accent as the selected one.
    p.drawRect(QRectF(frame.left(), frame.top(), frame.width(), 6));
    p.setBrush(colour::accent);
    p.drawRect(QRectF(frame.left() + 3, frame.top() + 8, 9, 4));
    p.setBrush(colour::line);
    p.drawRect(QRectF(frame.left() + 14, frame.top() + 8, 9, 4));
    p.drawRect(QRectF(frame.left() + 25, frame.top() + 8, 9, 4));
    // The body sits below the tabs, and the page is again centred and 0.84 of its height wide.
    const QRectF body = frame.adjusted(3, 14, -3, -3);
    drawPageText(p, QRectF(body.center().x() - body.height() * 0.42, body.top(), body.height() * 0.84,
                           body.height()));
}

QString chooseUiFamily()
{
    // Preferred names are tried in their own order, so the first one installed wins whatever order
    // the database lists families in; the installed spelling is what is returned.
    const QStringList installed = QFontDatabase::families();
    for (const QString &wanted : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                  QStringLiteral("WenQuanYi Micro Hei")})
        for (const QString &family : installed)
            if (family.compare(wanted, Qt::CaseInsensitive) == 0)
                return family;
    // Otherwise the first family that supports Simplified Chinese; an empty result leaves the
    // application's font family unchanged.
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    return chinese.isEmpty() ? QString() : chinese.first();
}

QPalette darkPalette()
{
    // setColor without a group sets the colour for every group; the disabled overrides below must
    // come after it to take effect.
    QPalette palette;
    palette.setColor(QPalette::Window, colour::window);
    palette.setColor(QPalette::WindowText, colour::ink);
    palette.setColor(QPalette::Base, colour::base);
    palette.setColor(QPalette::AlternateBase, QColor(0x1d, 0x20, 0x25));
    palette.setColor(QPalette::ToolTipBase, colour::raised);
    palette.setColor(QPalette::ToolTipText, colour::ink);
    palette.setColor(QPalette::PlaceholderText, colour::mutedInk);
    palette.setColor(QPalette::Text, colour::ink);
    palette.setColor(QPalette::Button, colour::raised);
    palette.setColor(QPalette::ButtonText, colour::ink);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, colour::line);
    palette.setColor(QPalette::Midlight, colour::raised);
    palette.setColor(QPalette::Mid, colour::panel);
    palette.setColor(QPalette::Dark, colour::deep);
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, colour::accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, colour::accentLight);
    palette.setColor(QPalette::LinkVisited, colour::accent);
    // Disabled text of any of these roles turns muted, and a disabled selection loses the accent.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, colour::mutedInk);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, colour::line);
    return palette;
}

} // namespace

QPixmap captionButton(CaptionKind kind, THButton::State state, QSize size)
{
    // The key names kind and state because the painting depends on both; drawn adds the size and
    // ratio.
    const QString key = QStringLiteral("caption/%1/%2").arg(int(kind)).arg(int(state));
    return drawn(key, size, [=](QPainter &p, QSizeF area) {
        const CaptionLook look = captionLook(kind, state);
        // Inset by half a pixel so the 1 px border is drawn sharp and inside the picture.
        const QRectF plate(0.5, 0.5, area.width() - 1, area.height() - 1);
        p.setPen(QPen(look.border, 1));
        p.setBrush(vertical(plate, look.top, look.bottom));
        p.drawRoundedRect(plate, 3, 3);
        drawCaptionGlyph(p, kind, plate, look.ink);
    });
}

QPixmap logo(QSize size)
{
    return drawn(QStringLiteral("logo"), size, [](QPainter &p, QSizeF area) {
        // Everything is laid out in a 50 x 32 design stretched to the requested size, pen widths
        // included, so a size of another aspect distorts it.
        p.scale(area.width() / 50.0, area.height() / 32.0);
        // A paper leaning behind the mark.
        p.save();
        // The sheet is rotated 10 degrees about (36, 16) and drawn before the mark, which then
        // covers its left part.
        p.translate(36, 16);
        p.rotate(10);
        const QRectF sheet(-9, -13, 18, 25);
        p.setPen(QPen(colour::deep, 1));
        p.setBrush(vertical(sheet, Qt::white, colour::paper));
        p.drawPath(sheetPath(sheet, 5));
        p.setPen(stroke(colour::accent, 1.6));
        // Four lines at y -4, 0.2, 4.4 and 8.6 in the sheet's rotated frame, the last ending at x
        // -1.
        drawSheetLines(p, -5, 3, -4, 4, 4.2);
        p.restore();
        // The mark fills a 28 x 28 square at (2, 2), the left part of the design.
        drawMark(p, QRectF(2, 2, 28, 28));
    });
}

QPixmap titleBar(QSize size)
{
    return drawn(QStringLiteral("titlebar"), size, [](QPainter &p, QSizeF area) {
        const QRectF all(QPointF(0, 0), area);
        // Antialiasing is off so each 1 px line fills exactly one pixel row.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(all, vertical(all, QColor(0x2c, 0x31, 0x39), QColor(0x1f, 0x23, 0x29)));
        // A faint blue glow under the logo end, fading across the bar.
        QLinearGradient glow(all.topLeft(), all.topRight());
        // The accent at alpha 46 on the left fades to fully transparent at 45 % of the width;
        // beyond that the gradient pads with its last, transparent stop.
        glow.setColorAt(0, QColor(colour::accent.red(), colour::accent.green(), colour::accent.blue(), 46));
        glow.setColorAt(0.45, QColor(colour::accent.red(), colour::accent.green(), colour::accent.blue(), 0));
        p.fillRect(all, glow);
        // One faint light row at the top and one dark row at the bottom.
        p.fillRect(QRectF(0, 0, area.width(), 1), QColor(255, 255, 255, 24));
        p.fillRect(QRectF(0, area.height() - 1, area.width(), 1), colour::deep);
    });
}

QPixmap frameEdge(QSize size)
{
    return drawn(QStringLiteral("edge"), size, [](QPainter &p, QSizeF area) {
        p.setRenderHint(QPainter::Antialiasing, false);
        // A piece at least as tall as it is wide counts as a side edge, a square one included.
        const bool upright = area.height() >= area.width();
        const QRectF all(QPointF(0, 0), area);
        p.fillRect(all, QColor(0x22, 0x26, 0x2c));
        // Dark lines on both long sides: the window's outline and the border of its content.
        if (upright) {
            p.fillRect(QRectF(0, 0, 1, area.height()), colour::deep);
            p.fillRect(QRectF(area.width() - 1, 0, 1, area.height()), colour::deep);
        } else {
            p.fillRect(QRectF(0, 0, area.width(), 1), colour::deep);
            p.fillRect(QRectF(0, area.height() - 1, area.width(), 1), colour::deep);
        }
    });
}

QIcon tabPicture(int number)
{
    // Only these numbers have pictures; any other returns a null icon.
    static const QMap<int, Glyph> glyphs{{3, Glyph::Catalog}, {4, Glyph::Download},
                                          {5, Glyph::MyPapers}, {7, Glyph::Reading}};
    if (!glyphs.contains(number))
        return {};
    const Glyph glyph = glyphs.value(number);
    // One 48 x 48 size, matching the tab bar's icon size in the style sheet, added at ratios 1 and
    // 2.
    return iconOf(QStringLiteral("tab/%1").arg(number), {QSize(48, 48)}, [glyph](QPainter &p, QSizeF) {
        drawBadge(p, QRectF(3, 3, 42, 42), 9);
        // White glyph strokes 2.2 px wide on the badge, with translucent white where other
        // pictures use the accent.
        drawGlyph(p, glyph, QRectF(8, 8, 32, 32), 2.2, Qt::white, QColor(255, 255, 255, 90));
    });
}

QIcon menuPicture(int number)
{
    // Numbers missing from the map give a null icon.
    static const QMap<int, Glyph> glyphs{{1, Glyph::Catalog},    {6, Glyph::Reading}, {14, Glyph::Download},
                                          {24, Glyph::MyPapers},  {34, Glyph::Play},   {36, Glyph::Pause},
                                          {40, Glyph::Settings}};
    if (!glyphs.contains(number))
        return {};
    const Glyph glyph = glyphs.value(number);
    return iconOf(QStringLiteral("menu/%1").arg(number), {QSize(16, 16)}, [glyph](QPainter &p, QSizeF area) {
        // The glyph fills the whole 16 x 16 area with 1.2 px strokes in the palette's ink and
        // accent.
        drawGlyph(p, glyph, QRectF(QPointF(0, 0), area), 1.2, colour::ink, colour::accent);
    });
}

QIcon trayIcon()
{
    // Four sizes at two ratios each, so the icon holds eight pixmaps for the tray to pick from.
    return iconOf(QStringLiteral("tray"), {QSize(16, 16), QSize(22, 22), QSize(32, 32), QSize(48, 48)},
                  [](QPainter &p, QSizeF area) { drawMark(p, QRectF(QPointF(0.5, 0.5), area - QSizeF(1, 1))); });
}

QPixmap questionIcon()
{
    // A fixed 33 x 33 picture, drawn at the screen's current ratio.
    return drawn(QStringLiteral("question"), QSize(33, 33), [](QPainter &p, QSizeF area) {
        const QRectF disc = QRectF(QPointF(0, 0), area).adjusted(1, 1, -1, -1);
        // The gradient's centre sits 4 left of and 6 above the disc centre, so the disc is
        // lightest toward its top left.
        QRadialGradient light(disc.center() - QPointF(4, 6), disc.width() * 0.7);
        light.setColorAt(0, colour::accentLight);
        light.setColorAt(1, colour::accentDark);
        p.setPen(QPen(colour::accentDark.darker(140), 1));
        p.setBrush(light);
        p.drawEllipse(disc);
        const QPointF c = disc.center();
        QPainterPath hook;
        hook.moveTo(c + QPointF(-4.5, -4.5));
        // Two curves form the hook: an arch over the top from left to right, then a bend back to
        // just below the centre.
        hook.cubicTo(c + QPointF(-4.5, -10), c + QPointF(5, -10), c + QPointF(5, -4.5));
        hook.cubicTo(c + QPointF(5, -1), c + QPointF(0, -0.5), c + QPointF(0, 3));
        p.setPen(stroke(Qt::white, 3.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The dot sits 8 below the centre, under the hook's lower end at 3.
        p.drawEllipse(c + QPointF(0, 8), 2, 2);
    });
}

QPixmap readModePicture(bool fullScreen)
{
    // The two modes have different sizes, so their cache keys differ in size as well as in mode.
    const QSize size = fullScreen ? QSize(114, 86) : QSize(103, 86);
    return drawn(QStringLiteral("readmode/%1").arg(fullScreen), size,
                 [fullScreen](QPainter &p, QSizeF area) { drawReadMode(p, area, fullScreen); });
}

QPixmap smallIcon(int number)
{
    // Only 0, 1 and 2 have pictures; these use the lighter accent, unlike the menu pictures.
    static const QMap<int, Glyph> glyphs{{0, Glyph::Download}, {1, Glyph::Reading}, {2, Glyph::Answer}};
    if (!glyphs.contains(number))
        return {};
    const Glyph glyph = glyphs.value(number);
    return drawn(QStringLiteral("small/%1").arg(number), QSize(16, 16), [glyph](QPainter &p, QSizeF area) {
        drawGlyph(p, glyph, QRectF(QPointF(0, 0), area), 1.2, colour::ink, colour::accentLight);
    });
}

// Tabs come out 120 x 60 in all: content 104 x 59, padding 12, border 2 (no bottom border), gap 2.
QString darkroomStyleSheet()
{
    // Colours are written here as literals, many equal to the colour constants above; changing a
    // constant does not reach the sheet.
    return QStringLiteral(R"css(
QWidget { color: #e8ebee; selection-background-color: #3b8ede; selection-color: #ffffff; }
QWidget:disabled { color: #636b74; }
QDialog, QMainWindow { background-color: #1e2126; }
QLabel { background: transparent; }

QTabWidget::pane { border: 1px solid #3a4048; border-top: 2px solid #3b8ede; background: #1e2126; top: -1px; }
QTabWidget::tab-bar { left: 4px; }
QTabBar { background: transparent; icon-size: 48px 48px; }
QTabBar::tab { width: 104px; height: 59px; padding: 0 6px; margin-right: 2px; border: 1px solid transparent;
  border-bottom: none; border-top-left-radius: 6px; border-top-right-radius: 6px;
  background: transparent; color: #9aa3ad; font-weight: bold; }
QTabBar::tab:hover { background: #262a30; color: #e8ebee; }
QTabBar::tab:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #343a42, stop:1 #2a2f36);
  border-color: #3a4048; color: #ffffff; }

QTreeView, QListView, QTableView { background-color: #17191e; alternate-background-color: #1c1f24;
  border: 1px solid #3a4048; outline: 0; show-decoration-selected: 1; }
QTreeView::item, QListView::item { height: 24px; padding: 0 4px; border: none; }
QTreeView::item:hover, QListView::item:hover { background: #262b32; }
QTreeView::item:selected, QListView::item:selected { background: #2a3d52; color: #ffffff; }
QTreeView::item:selected:active, QListView::item:selected:active { background: #24507d; }
QTreeView::item:focus { border: 1px solid #6ab0f0; }
QHeaderView { background: #262a30; border: none; }
QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2f343b, stop:1 #282c32);
  color: #c9ced4; padding: 4px 6px; border: none; border-right: 1px solid #3a4048; border-bottom: 1px solid #3a4048; }
QHeaderView::section:hover { background: #343a42; color: #ffffff; }

QLineEdit { background: #17191e; border: 1px solid #3a4048; border-radius: 4px; padding: 3px 6px;
  selection-background-color: #3b8ede; }
QLineEdit:hover { border-color: #4c545e; }
QLineEdit:focus { border-color: #3b8ede; }
QLineEdit:read-only { background: #1e2126; color: #9aa3ad; }

QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #353b43, stop:1 #2b3037);
  border: 1px solid #434a53; border-radius: 4px; padding: 4px 14px; min-width: 60px; min-height: 18px; }
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3e454e, stop:1 #333941); border-color: #3b8ede; }
QPushButton:pressed { background: #2364a8; border-color: #2364a8; }
QPushButton:default { border-color: #3b8ede; }
QPushButton:focus { border-color: #6ab0f0; }
QPushButton:disabled { background: #25292e; border-color: #30353c; color: #636b74; }

QCheckBox, QRadioButton { background: transparent; spacing: 6px; }
QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; border: 1px solid #555d67; background: #17191e; }
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: #3b8ede; }
QCheckBox::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
  stop:0 #ffffff, stop:0.35 #ffffff, stop:0.45 #3b8ede, stop:1 #3b8ede); border-color: #3b8ede; }
QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
  stop:0 #ffffff, stop:0.4 #ffffff, stop:0.5 #3b8ede, stop:1 #3b8ede); border-color: #3b8ede; }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: #3a4048; background: #1e2126; }
QAbstractItemView::indicator { width: 13px; height: 13px; border: 1px solid #8a939e; border-radius: 3px; background: #17191e; }
QAbstractItemView::indicator:hover { border-color: #6ab0f0; }
QAbstractItemView::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
  stop:0 #ffffff, stop:0.35 #ffffff, stop:0.45 #3b8ede, stop:1 #3b8ede); border-color: #6ab0f0; }

QMenu { background: #262a30; border: 1px solid #3a4048; padding: 4px 0; }
QMenu::item { background: transparent; padding: 5px 24px 5px 28px; }
QMenu::item:selected { background: #3a434e; color: #ffffff; }
QMenu::item:disabled { color: #636b74; }
QMenu::icon { padding-left: 6px; }
QMenu::separator { height: 1px; background: #3a4048; margin: 4px 8px; }

QProgressBar { background: #17191e; border: 1px solid #3a4048; border-radius: 4px; text-align: center; color: #e8ebee; min-height: 14px; }
QProgressBar::chunk { border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6ab0f0, stop:1 #2f7bc4); }

QScrollBar:vertical { background: #1b1e22; width: 12px; margin: 0; }
QScrollBar:horizontal { background: #1b1e22; height: 12px; margin: 0; }
QScrollBar::handle { background: #3d444d; border-radius: 4px; }
QScrollBar::handle:vertical { min-height: 24px; margin: 2px 2px; }
QScrollBar::handle:horizontal { min-width: 24px; margin: 2px 2px; }
QScrollBar::handle:hover { background: #4f5862; }
QScrollBar::handle:pressed { background: #3b8ede; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QToolTip { background-color: #2f343b; color: #e8ebee; border: 1px solid #3b8ede; padding: 3px 5px; }

QMessageBox { background: #1e2126; }
QMessageBox QLabel { color: #e8ebee; }

QSplitter::handle { background: #2a2e34; }
QSplitter::handle:hover { background: #3b8ede; }
QSplitter::handle:horizontal { width: 4px; }
QSplitter::handle:vertical { height: 4px; }

QTextEdit, QPlainTextEdit { background: #17191e; border: 1px solid #3a4048; border-radius: 4px; }
QTextEdit[readOnly="true"], QPlainTextEdit[readOnly="true"] { background: #1b1e22; color: #c9ced4; }
)css");
}

void applyDarkroom(QApplication &app)
{
    // QStyleFactory::create returns null when Fusion is not available, and the application style
    // is then left as it is.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // Set after the style, since switching styles can reset the application palette.
    app.setPalette(darkPalette());
    QFont font = app.font();
    const QString family = chooseUiFamily();
    if (!family.isEmpty())
        font.setFamilies({family});
    // The size is set to 9 points even when no family was found.
    font.setPointSizeF(9);
    app.setFont(font);
    // Set last; its rules override the palette for the widgets they name.
    app.setStyleSheet(darkroomStyleSheet());
}

} // namespace shell::art
