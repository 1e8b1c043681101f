/*
 * Draws all of the client's pictures in code: caption buttons, the logo, the title bar and frame
 * edges, tab and menu icons, the tray icon, a question mark and two read-mode screens. Each public
 * function hands a key and a painting callback to drawn(), which paints into a transparent pixmap
 * at a device pixel ratio and keeps it in QPixmapCache under a key made of that name, the size and
 * the ratio. iconOf gathers 1x and 2x pixmaps of each size into a QIcon. Glyphs are described in a
 * 24-unit box and scaled by drawGlyph, which takes the line width in pixels so strokes keep the
 * same thickness at any size. Colours come from theme::colour.
 */
#include "client/gui/theme/artwork.h"

#include "common/theme/darktheme.h"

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

namespace gui::art {

namespace colour = theme::colour;

namespace {

using Painting = std::function<void(QPainter &, QSizeF)>;

double screenRatio()
{
    // qGuiApp is valid only under a QGuiApplication. With a plain QCoreApplication, or with none
    // at all, since qobject_cast of null yields null, the ratio is 1.0.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
}

// Draws a picture once per size and pixel ratio; the cache keeps it for the next caller.
QPixmap drawn(const QString &key, QSize size, double ratio, const Painting &paint)
{
    const QString fullKey =
        QStringLiteral("pemra-art/%1/%2x%3@%4").arg(key).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap picture;
    // An empty size returns a null pixmap without painting or caching anything.
    if (size.isEmpty() || QPixmapCache::find(fullKey, &picture))
        return picture;
    // The physical size is the logical size times the ratio: 16×16 at 2.0 gives 32×32 pixels, and
    // 16 at 1.25 gives 20. With the device ratio set, the painter still works in logical units.
    picture = QPixmap((QSizeF(size) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The painter is scoped so that painting has ended before the pixmap is cached and
        // returned.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QSizeF(size));
    }
    // The cache may evict the picture under its size limit. The next call then simply paints it
    // again.
    QPixmapCache::insert(fullKey, picture);
    return picture;
}

QPixmap drawn(const QString &key, QSize size, const Painting &paint)
{
    return drawn(key, size, screenRatio(), paint);
}

// An icon holding crisp pictures for ordinary and doubled pixel ratios.
QIcon iconOf(const QString &key, QList<QSize> sizes, const Painting &paint)
{
    QIcon icon;
    // Both ratios are painted whatever the current screen is, and QIcon picks the closer one when
    // it draws.
    for (const QSize size : sizes)
        for (const double ratio : {1.0, 2.0})
            icon.addPixmap(drawn(key, size, ratio, paint));
    return icon;
}

QLinearGradient vertical(QRectF area, QColor top, QColor bottom)
{
    // The gradient runs from the area's top edge to its bottom edge, in the painter's current
    // coordinates.
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QPen stroke(QColor colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---- glyphs: drawn in a 24 x 24 box, scaled to the picture --------------------------------

enum class Glyph { Catalog, Download, Reading, MyPapers, Notebook, Play, Pause, Settings, Answer };

// A sheet with a folded corner.
QPainterPath sheetPath(QRectF r, double fold)
{
    // The top-right corner is cut diagonally, fold units along the top edge and fold units down
    // the right edge.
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
    for (int i = 0; i < count; ++i) {
        const double y = top + i * gap;
        // The last line stops halfway. For example, count 3, top 11.5 and gap 3 put lines at 11.5,
        // 14.5 and 17.5, and the last one runs from 7 to 10.5.
        p.drawLine(QPointF(left, y), QPointF(i == count - 1 ? (left + right) / 2 : right, y));
    }
}

void glyphCatalog(QPainter &p, double w, QColor ink, QColor accent)
{
    p.setPen(stroke(ink, w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(sheetPath(QRectF(7, 3, 13, 16), 4));
    p.setBrush(accent);
    // The filled front sheet sits 3 units left of and 3 units below the outlined back sheet, and
    // covers it because it is drawn second.
    p.drawPath(sheetPath(QRectF(4, 6, 13, 15), 4));
    p.setPen(stroke(ink, w * 0.85));
    drawSheetLines(p, 7, 14, 11.5, 3, 3);
}

void glyphDownload(QPainter &p, double w, QColor ink, QColor accent)
{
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
    // The right page is the left one mirrored about x = 12 (x becomes 24 − x), and only it is
    // filled with the accent.
    right = QTransform(-1, 0, 0, 1, 24, 0).map(left);
    p.setPen(stroke(ink, w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(left);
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
    // Ten points alternate between outer radius 5.0 and inner radius 2.3, 36° apart, starting
    // straight up from the centre (12, 14). The first point starts the path.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 2.3 : 5.0;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(12 + radius * std::cos(angle), 14 + radius * std::sin(angle));
        i ? star.lineTo(point) : star.moveTo(point);
    }
    star.closeSubpath();
    p.setPen(stroke(accent, w * 0.6));
    p.setBrush(accent);
    p.drawPath(star);
}

// A bound notebook with a cross on its page: the questions once got wrong.
void glyphNotebook(QPainter &p, double w, QColor ink, QColor accent)
{
    p.setPen(stroke(ink, w));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 3, 15, 18), 1.5, 1.5);
    p.drawLine(QPointF(8.5, 3), QPointF(8.5, 21));
    for (const double y : {7.0, 12.0, 17.0})
        p.drawLine(QPointF(3.5, y), QPointF(6.5, y));
    p.setPen(stroke(accent, w * 1.2));
    p.drawLine(QPointF(11.5, 8.5), QPointF(16.5, 13.5));
    p.drawLine(QPointF(16.5, 8.5), QPointF(11.5, 13.5));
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
    p.drawRoundedRect(QRectF(5.5, 4.5, 4.5, 15), 1, 1);
    p.drawRoundedRect(QRectF(14, 4.5, 4.5, 15), 1, 1);
}

void glyphSettings(QPainter &p, double w, QColor ink, QColor accent)
{
    QPainterPath gear;
    const int teeth = 8;
    // Thirty-two points, 11.25° apart, follow the radius pattern 9.5, 9.5, 7, 7, so each of the 8
    // teeth spans 45°. The −0.5 offset starts at −5.625°, which centres the first tooth's top on
    // the positive x axis.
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
    p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
}

void drawGlyph(QPainter &p, Glyph glyph, QRectF box, double strokePixels, QColor ink, QColor accent)
{
    // The scale comes from the width alone, and every box passed in is square.
    const double scale = box.width() / 24.0;
    p.save();
    p.translate(box.topLeft());
    p.scale(scale, scale);
    // The width is given in glyph units so that after scaling it comes back to strokePixels. A
    // 32-pixel tab glyph has scale 1.333, so w is 1.65 units. A 16-pixel menu glyph has scale
    // 0.667, so w is 1.8 units.
    const double w = strokePixels / scale;
    switch (glyph) {
    case Glyph::Catalog:
        glyphCatalog(p, w, ink, accent);
        break;
    case Glyph::Download:
        glyphDownload(p, w, ink, accent);
        break;
    case Glyph::Reading:
        glyphReading(p, w, ink, accent);
        break;
    case Glyph::MyPapers:
        glyphMyPapers(p, w, ink, accent);
        break;
    case Glyph::Notebook:
        glyphNotebook(p, w, ink, accent);
        break;
    case Glyph::Play:
        glyphPlay(p, w, ink, accent);
        break;
    case Glyph::Pause:
        glyphPause(p, w, ink, accent);
        break;
    case Glyph::Settings:
        glyphSettings(p, w, ink, accent);
        break;
    case Glyph::Answer:
        glyphAnswer(p, w, ink, accent);
        break;
    }
    // Restoring drops the translation and scale, so the caller's painter state is unchanged.
    p.restore();
}

// A rounded badge filled with the accent, lit from above.
void drawBadge(QPainter &p, QRectF area, double radius)
{
    // The outline is inset by half a pixel, so the 1-pixel pen falls on whole pixels.
    p.setPen(QPen(colour::accentDark.darker(140), 1));
    p.setBrush(vertical(area, colour::accentLight, colour::accentDark));
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The shine covers the top half of the badge, inset 1.5, fading from white at alpha 70 to
    // fully clear.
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
    // All measures are fractions of the badge width u. With u = 28, the stem starts at x 7.84 and
    // is 4.2 wide. The bowl with its counter removed, united with the stem, forms the letter.
    stem.addRect(QRectF(0.28 * u, 0.18 * u, 0.15 * u, 0.64 * u));
    bowl.addRoundedRect(QRectF(0.28 * u, 0.18 * u, 0.46 * u, 0.40 * u), 0.2 * u, 0.2 * u);
    counter.addRoundedRect(QRectF(0.43 * u, 0.28 * u, 0.19 * u, 0.20 * u), 0.1 * u, 0.1 * u);
    QPainterPath letter = stem.united(bowl.subtracted(counter));
    letter.translate(area.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // A black shadow at alpha 60, shifted down by 3% of the height, sits under the white letter.
    p.drawPath(letter.translated(0, area.height() * 0.03));
    p.setBrush(Qt::white);
    p.drawPath(letter);
}

// ---- caption buttons -----------------------------------------------------------------------

void drawCaptionGlyph(QPainter &p, CaptionKind kind, QRectF area, QColor ink)
{
    const QPointF c = area.center();
    // Square caps and miter joins keep the small strokes sharp. Only the close cross switches to a
    // round 1.5 pen.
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
        p.drawLine(QPointF(c.x() - 4.5, c.y() - 3), QPointF(c.x() + 4.5, c.y() - 3));
        break;
    case CaptionKind::Restore:
        p.drawPolyline(QPolygonF({QPointF(c.x() - 2, c.y() - 2.5), QPointF(c.x() - 2, c.y() - 4.5),
            QPointF(c.x() + 5, c.y() - 4.5), QPointF(c.x() + 5, c.y() + 1.5), QPointF(c.x() + 3, c.y() + 1.5)}));
        p.drawRect(QRectF(c.x() - 5, c.y() - 2, 7, 6.5));
        break;
    case CaptionKind::Close:
        p.setPen(stroke(ink, 1.5));
        p.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
        p.drawLine(QPointF(c.x() + 4, c.y() - 4), QPointF(c.x() - 4, c.y() + 4));
        break;
    }
}

struct CaptionLook {
    QColor top, bottom, border, ink;
};

CaptionLook captionLook(CaptionKind kind, ButtonState state)
{
    // Only the close button uses the danger colours on hover and press. Disabled and normal looks
    // are the same for every kind.
    const bool close = kind == CaptionKind::Close;
    switch (state) {
    case ButtonState::Hover:
        return close ? CaptionLook {colour::danger.lighter(115), colour::danger, colour::dangerDark, Qt::white}
                     : CaptionLook {colour::accentLight, colour::accent, colour::accentDark, Qt::white};
    case ButtonState::Pressed:
        return close ? CaptionLook {colour::dangerDark, colour::dangerDark.darker(115), colour::dangerDark.darker(130),
                   Qt::white}
                     : CaptionLook {
                         colour::accentDark, colour::accentDark.darker(115), colour::accentDark.darker(130), Qt::white};
    case ButtonState::Disabled:
        return {QColor(255, 255, 255, 8), QColor(255, 255, 255, 4), QColor(255, 255, 255, 14), colour::mutedInk};
    case ButtonState::Normal:
        break;
    }
    // Normal falls through to this return, as does any value outside the enum.
    return {QColor(255, 255, 255, 22), QColor(255, 255, 255, 10), QColor(255, 255, 255, 30), colour::ink};
}

// ---- read-mode pictures ----------------------------------------------------------------------

void drawPageText(QPainter &p, QRectF page)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour::paper);
    p.drawRect(page);
    // The heading line is at least 1 wide and grows as height/40. The body lines below use at
    // least 0.8 and height/60.
    p.setPen(QPen(QColor(0x8a, 0x94, 0x9f), std::max(1.0, page.height() / 40)));
    const double margin = page.width() * 0.12;
    p.drawLine(QPointF(page.left() + margin, page.top() + page.height() * 0.14),
        QPointF(page.center().x() + margin, page.top() + page.height() * 0.14));
    p.setPen(QPen(QColor(0xa9, 0xb2, 0xbc), std::max(0.8, page.height() / 60)));
    const int lines = 6;
    for (int i = 0; i < lines; ++i) {
        // Six lines start at 30% of the height, 11% apart, so the last is at 85% and ends at the
        // page's centre.
        const double y = page.top() + page.height() * (0.3 + i * 0.11);
        const double end = i == lines - 1 ? page.center().x() : page.right() - margin;
        p.drawLine(QPointF(page.left() + margin, y), QPointF(end, y));
    }
}

// A screen with either the client's window holding the paper, or the paper alone.
void drawReadMode(QPainter &p, QSizeF size, bool fullScreen)
{
    // The bottom 16 units are kept for the stand: a neck 12 wide and 7 tall below the screen, and
    // a base 40 wide starting 7 above the bottom.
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
        // The page is 0.84 times the glass height wide and centred, so it stays upright like a
        // sheet of paper.
        drawPageText(p,
            QRectF(glass.center().x() - glass.height() * 0.42, glass.top() + 2, glass.height() * 0.84,
                glass.height() - 4));
        return;
    }
    p.setBrush(vertical(glass, QColor(0x2c, 0x4a, 0x6a), QColor(0x1b, 0x2b, 0x3d)));
    p.drawRect(glass);
    // The windowed mode draws a frame on a blue desktop, with a 6-unit title strip and three small
    // tabs, the first in the accent colour, above the page.
    const QRectF frame = glass.adjusted(8, 6, -8, -6);
    p.setBrush(colour::window);
    p.setPen(QPen(colour::deep, 1));
    p.drawRect(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(frame, colour::raised, colour::panel));
    p.drawRect(QRectF(frame.left(), frame.top(), frame.width(), 6));
    p.setBrush(colour::accent);
    p.drawRect(QRectF(frame.left() + 3, frame.top() + 8, 9, 4));
    p.setBrush(colour::line);
    p.drawRect(QRectF(frame.left() + 14, frame.top() + 8, 9, 4));
    p.drawRect(QRectF(frame.left() + 25, frame.top() + 8, 9, 4));
    const QRectF body = frame.adjusted(3, 14, -3, -3);
    drawPageText(p, QRectF(body.center().x() - body.height() * 0.42, body.top(), body.height() * 0.84, body.height()));
}

} // namespace

QPixmap captionButton(CaptionKind kind, ButtonState state, QSize size)
{
    // The key holds only the kind and state, and drawn() adds the size and ratio.
    const QString key = QStringLiteral("caption/%1/%2").arg(int(kind)).arg(int(state));
    return drawn(key, size, [=](QPainter &p, QSizeF area) {
        const CaptionLook look = captionLook(kind, state);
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
        // The logo is laid out in a 50×32 space and scaled to the requested size, unevenly if the
        // proportions differ.
        p.scale(area.width() / 50.0, area.height() / 32.0);
        // A paper leaning behind the mark.
        p.save();
        // The paper is rotated 10° about (36, 16), and the mark drawn afterwards covers its left
        // edge.
        p.translate(36, 16);
        p.rotate(10);
        const QRectF sheet(-9, -13, 18, 25);
        p.setPen(QPen(colour::deep, 1));
        p.setBrush(vertical(sheet, Qt::white, colour::paper));
        p.drawPath(sheetPath(sheet, 5));
        p.setPen(stroke(colour::accent, 1.6));
        drawSheetLines(p, -5, 3, -4, 4, 4.2);
        p.restore();
        drawMark(p, QRectF(2, 2, 28, 28));
    });
}

QPixmap titleBar(QSize size)
{
    return drawn(QStringLiteral("titlebar"), size, [](QPainter &p, QSizeF area) {
        const QRectF all(QPointF(0, 0), area);
        // Antialiasing is off so the 1-pixel rows at the top and bottom land on exact pixels.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(all, vertical(all, QColor(0x2c, 0x31, 0x39), QColor(0x1f, 0x23, 0x29)));
        // A faint blue glow under the logo end, fading across the bar.
        QLinearGradient glow(all.topLeft(), all.topRight());
        // The glow starts at alpha 46 on the left and has faded out by 45% of the width.
        glow.setColorAt(0, QColor(colour::accent.red(), colour::accent.green(), colour::accent.blue(), 46));
        glow.setColorAt(0.45, QColor(colour::accent.red(), colour::accent.green(), colour::accent.blue(), 0));
        p.fillRect(all, glow);
        p.fillRect(QRectF(0, 0, area.width(), 1), QColor(255, 255, 255, 24));
        p.fillRect(QRectF(0, area.height() - 1, area.width(), 1), colour::deep);
    });
}

QPixmap frameEdge(QSize size)
{
    return drawn(QStringLiteral("edge"), size, [](QPainter &p, QSizeF area) {
        p.setRenderHint(QPainter::Antialiasing, false);
        // A square edge counts as upright. Upright edges get lines on their left and right sides,
        // flat ones on their top and bottom.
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

Glyph glyphOf(TabPicture picture)
{
    switch (picture) {
    case TabPicture::Catalog:
        return Glyph::Catalog;
    case TabPicture::Downloads:
        return Glyph::Download;
    case TabPicture::MyPapers:
        return Glyph::MyPapers;
    case TabPicture::Reading:
        return Glyph::Reading;
    case TabPicture::Notebook:
        return Glyph::Notebook;
    }
    // Reached only for a value outside the enum.
    return Glyph::Catalog;
}

Glyph glyphOf(MenuPicture picture)
{
    switch (picture) {
    case MenuPicture::Catalog:
        return Glyph::Catalog;
    case MenuPicture::Reading:
        return Glyph::Reading;
    case MenuPicture::Downloads:
        return Glyph::Download;
    case MenuPicture::MyPapers:
        return Glyph::MyPapers;
    case MenuPicture::StartAll:
        return Glyph::Play;
    case MenuPicture::PauseAll:
        return Glyph::Pause;
    case MenuPicture::Settings:
        return Glyph::Settings;
    }
    return Glyph::Catalog;
}

Glyph glyphOf(SmallIcon icon)
{
    switch (icon) {
    case SmallIcon::Download:
        return Glyph::Download;
    case SmallIcon::Read:
        return Glyph::Reading;
    case SmallIcon::Answer:
        return Glyph::Answer;
    }
    return Glyph::Download;
}

QIcon tabPicture(TabPicture picture)
{
    const Glyph glyph = glyphOf(picture);
    return iconOf(QStringLiteral("tab/%1").arg(int(picture)), {QSize(48, 48)}, [glyph](QPainter &p, QSizeF) {
        drawBadge(p, QRectF(3, 3, 42, 42), 9);
        drawGlyph(p, glyph, QRectF(8, 8, 32, 32), 2.2, Qt::white, QColor(255, 255, 255, 90));
    });
}

QIcon tabPicture(TabPicture picture, int count)
{
    // A count of zero or less draws the plain icon, under the plain key.
    if (count <= 0)
        return tabPicture(picture);
    const Glyph glyph = glyphOf(picture);
    // The key holds the shown text, so each count up to 99 is cached on its own, and all counts
    // over 99 share "99+".
    const QString shown = count > 99 ? QStringLiteral("99+") : QString::number(count);
    return iconOf(
        QStringLiteral("tab/%1/%2").arg(int(picture)).arg(shown), {QSize(48, 48)}, [glyph, shown](QPainter &p, QSizeF) {
            drawBadge(p, QRectF(3, 3, 42, 42), 9);
            drawGlyph(p, glyph, QRectF(8, 8, 32, 32), 2.2, Qt::white, QColor(255, 255, 255, 90));
            QFont font = p.font();
            font.setPixelSize(11);
            font.setBold(true);
            p.setFont(font);
            // The marker is at least 18 wide, or the text width plus 8. It is placed at the
            // top-right corner, and its radius of 9, half its height, rounds the ends fully.
            const double width = std::max(18.0, QFontMetricsF(font).horizontalAdvance(shown) + 8);
            const QRectF mark(48 - width, 0, width, 18);
            p.setPen(QPen(colour::dangerDark, 1));
            p.setBrush(colour::danger);
            p.drawRoundedRect(mark.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
            p.setPen(Qt::white);
            p.drawText(mark, Qt::AlignCenter, shown);
        });
}

QIcon menuPicture(MenuPicture picture)
{
    const Glyph glyph = glyphOf(picture);
    return iconOf(QStringLiteral("menu/%1").arg(int(picture)), {QSize(16, 16)}, [glyph](QPainter &p, QSizeF area) {
        // Menu glyphs fill the whole requested size, using the theme's ink and accent.
        drawGlyph(p, glyph, QRectF(QPointF(0, 0), area), 1.2, colour::ink, colour::accent);
    });
}

void paintProgramIcon(QPainter &p, QSizeF area)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The mark is inset by half a pixel on each side so its outline stays inside the picture.
    drawMark(p, QRectF(QPointF(0.5, 0.5), area - QSizeF(1, 1)));
}

QIcon trayIcon()
{
    // The tray icon holds four sizes, each at 1x and 2x, so the platform can pick a close match.
    return iconOf(
        QStringLiteral("tray"), {QSize(16, 16), QSize(22, 22), QSize(32, 32), QSize(48, 48)}, paintProgramIcon);
}

QPixmap questionIcon()
{
    return drawn(QStringLiteral("question"), QSize(33, 33), [](QPainter &p, QSizeF area) {
        const QRectF disc = QRectF(QPointF(0, 0), area).adjusted(1, 1, -1, -1);
        // The gradient's centre is shifted up and left of the disc's centre, so the disc looks lit
        // from the upper left.
        QRadialGradient light(disc.center() - QPointF(4, 6), disc.width() * 0.7);
        light.setColorAt(0, colour::accentLight);
        light.setColorAt(1, colour::accentDark);
        p.setPen(QPen(colour::accentDark.darker(140), 1));
        p.setBrush(light);
        p.drawEllipse(disc);
        const QPointF c = disc.center();
        QPainterPath hook;
        hook.moveTo(c + QPointF(-4.5, -4.5));
        // The hook ends 3 below the centre, and the dot sits 8 below it.
        hook.cubicTo(c + QPointF(-4.5, -10), c + QPointF(5, -10), c + QPointF(5, -4.5));
        hook.cubicTo(c + QPointF(5, -1), c + QPointF(0, -0.5), c + QPointF(0, 3));
        p.setPen(stroke(Qt::white, 3.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(c + QPointF(0, 8), 2, 2);
    });
}

QPixmap readModePicture(bool fullScreen)
{
    // The two modes differ in size, and their keys differ by the mode, so both stay cached side by
    // side.
    const QSize size = fullScreen ? QSize(114, 86) : QSize(103, 86);
    return drawn(QStringLiteral("readmode/%1").arg(fullScreen), size,
        [fullScreen](QPainter &p, QSizeF area) { drawReadMode(p, area, fullScreen); });
}

QPixmap smallIcon(SmallIcon icon)
{
    const Glyph glyph = glyphOf(icon);
    return drawn(QStringLiteral("small/%1").arg(int(icon)), QSize(16, 16), [glyph](QPainter &p, QSizeF area) {
        // Small icons use the light accent for their filled parts.
        drawGlyph(p, glyph, QRectF(QPointF(0, 0), area), 1.2, colour::ink, colour::accentLight);
    });
}

} // namespace gui::art
