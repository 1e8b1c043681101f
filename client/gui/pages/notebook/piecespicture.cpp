/*
 * Draws each piece's box from its movie and stacks the images top to bottom on white, with a gap
 * between them. All pieces share one scale, chosen so the widest box fits maxWidth.
 */
#include "client/gui/pages/notebook/piecespicture.h"

#include "swf/render.h"

#include <QPainter>

#include <algorithm>

namespace gui {

namespace {

constexpr int PieceGap = 6; // logical pixels between two pieces

} // namespace

QImage piecesPicture(
    const MovieOf &movieOf, const std::vector<notebook::Piece> &pieces, double scale, int maxWidth, double pixelRatio)
{
    if (pieces.empty())
        return {};
    // Starting at 1 keeps the division below from dividing by zero when every box is empty.
    int widest = 1;
    for (const notebook::Piece &piece : pieces)
        widest = std::max(widest, piece.box.width());
    // With scale 1/15 (0.0667), maxWidth 760 and a widest box of 15000 twips, 760/15000 is 0.0507,
    // which wins. At pixelRatio 2 that gives about 0.101 device pixels a twip.
    const double fitted = std::min(scale, double(std::max(1, maxWidth)) / widest) * pixelRatio;
    std::vector<QImage> drawn;
    QSize size(0, 0);
    for (const notebook::Piece &piece : pieces) {
        drawn.push_back(swf::renderBox(*movieOf(piece.movie), piece.frame, QRectF(piece.box), fitted));
        // The gap is counted only from the second image on, so the height is the sum of the images
        // plus one gap between each pair.
        size = QSize(std::max(size.width(), drawn.back().width()),
            size.height() + drawn.back().height() + (drawn.size() > 1 ? int(PieceGap * pixelRatio) : 0));
    }
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    int y = 0;
    for (const QImage &image : drawn) {
        painter.drawImage(0, y, image);
        y += image.height() + int(PieceGap * pixelRatio);
    }
    painter.end();
    // The picture is laid out in device pixels, so the ratio makes it show at its logical size.
    picture.setDevicePixelRatio(pixelRatio);
    return picture;
}

} // namespace gui
