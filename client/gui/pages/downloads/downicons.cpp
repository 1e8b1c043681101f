/*
 * Paints each DownIcon into its own 16 by 16 image. downManagerIcon makes a transparent image,
 * turns on antialiasing and hands the painter to draw, which picks the shapes by the enum value.
 * The helpers arrowDown, tick and cross draw the pictures that more than one value shares: Downed
 * and Finished both get the green tick, and DownloadingEntry and Downloading both get the blue
 * arrow.
 */
#include "client/gui/pages/downloads/downicons.h"

#include <QPainter>
#include <QPainterPath>

namespace gui {

namespace {

constexpr int kSize = 16;

// Fills an arrow that points down. There is no outline only because draw has already set Qt::NoPen
// before it calls this.
void arrowDown(QPainter &p, QColor colour)
{
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({{6, 2}, {10, 2}, {10, 8}, {13, 8}, {8, 14}, {3, 8}, {6, 8}}));
}

// Draws a stroke, not a fill: a wide round-capped pen along an open polyline, so the brush is
// never used.
void tick(QPainter &p, QColor colour)
{
    p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4}}));
}

void cross(QPainter &p, QColor colour)
{
    p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void draw(QPainter &p, DownIcon icon)
{
    const QColor blue(0x31, 0x8C, 0xE7), green(0x3C, 0xB3, 0x4A), red(0xE0, 0x45, 0x3A), amber(0xF0, 0xB0, 0x30),
        grey(0xC8, 0xC8, 0xC8);
    // With no pen, each filled shape below gets no outline. Only tick and cross set a pen of their
    // own.
    p.setPen(Qt::NoPen);
    switch (icon) {
    case DownIcon::RecycleBin: // bin
        p.setBrush(grey);
        p.drawRect(QRectF(4, 5, 8, 9));
        p.drawRect(QRectF(3, 3, 10, 1.5));
        p.drawRect(QRectF(6.5, 1.5, 3, 1.5));
        break;
    case DownIcon::AllTasks: // list
        p.setBrush(grey);
        for (int y : {3, 7, 11})
            p.drawRect(QRectF(2, y, 12, 2));
        break;
    case DownIcon::Downed:
    case DownIcon::Finished:
        tick(p, green);
        break;
    case DownIcon::DownloadingEntry:
    case DownIcon::Downloading:
        arrowDown(p, blue);
        break;
    case DownIcon::Newest: { // star
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            // Ten points go round the centre (8, 8.5), 36 degrees apart, starting straight up.
            // Even steps use the outer radius 7 and odd steps the inner radius 3. For example, i =
            // 0 gives (8, 1.5) and i = 5 gives (8, 11.5). The first point starts the path and the
            // others extend it. drawPath fills the shape as if it were closed.
            const double radius = i % 2 ? 3.0 : 7.0, angle = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
            i ? star.lineTo(point) : star.moveTo(point);
        }
        p.setBrush(amber);
        p.drawPath(star);
        break;
    }
    case DownIcon::Read: // open book
        p.setBrush(grey);
        p.drawPolygon(QPolygonF({{1, 4}, {7.5, 5}, {7.5, 14}, {1, 13}}));
        p.drawPolygon(QPolygonF({{8.5, 5}, {15, 4}, {15, 13}, {8.5, 14}}));
        break;
    case DownIcon::Best: // heart
    {
        // Two cubic curves run from the bottom point (8, 14) up to the notch at (8, 5) and back
        // down. Their control points mirror each other about x = 8, so the two lobes match.
        QPainterPath heart(QPointF(8, 14));
        heart.cubicTo(QPointF(-2, 7), QPointF(4, -1), QPointF(8, 5));
        heart.cubicTo(QPointF(12, -1), QPointF(18, 7), QPointF(8, 14));
        p.setBrush(red);
        p.drawPath(heart);
        break;
    }
    case DownIcon::Failed:
        cross(p, red);
        break;
    case DownIcon::Paused: // pause bars
        p.setBrush(amber);
        p.drawRect(QRectF(4, 3, 3, 10));
        p.drawRect(QRectF(9, 3, 3, 10));
        break;
    case DownIcon::Software: // box
        p.setBrush(blue);
        p.drawRoundedRect(QRectF(2, 3, 12, 10), 2, 2);
        p.setBrush(grey);
        p.drawRect(QRectF(2, 6, 12, 1.5));
        break;
    }
}

} // namespace

QImage downManagerIcon(DownIcon icon)
{
    // The transparent fill keeps every pixel that draw does not touch see-through.
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, icon);
    return image;
}

} // namespace gui
