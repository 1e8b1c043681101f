/*
 * Paints cells that hold icon bytes as the view's item background with the decoded picture centred
 * and no text; other cells get the default painting. Decoded pictures are kept in a hash keyed by
 * the bytes, so equal icons in many cells are decoded once.
 */
#include "client/gui/widgets/iconcelldelegate.h"

#include "client/core/gridmodel.h"
#include "client/core/iconcell.h"

#include <QPainter>

namespace gui {

void IconCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant bytes = index.data(core::GridModel::IconBytesRole);
    // Cells without icon bytes are left to the default painting.
    if (!bytes.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem background(option);
    initStyleOption(&background, index);
    // Only the item background (selection, hover) is drawn, so the cell shows no text.
    option.widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);
    const QPixmap &icon = pictureOf(bytes.toByteArray());
    if (icon.isNull())
        return;
    // A 16 x 16 picture gives a rect whose centre is (7, 7); moving it by the cell's centre minus
    // that point centres it in the cell.
    const QRect place(QPoint(), icon.deviceIndependentSize().toSize());
    painter->drawPixmap(place.translated(option.rect.center() - place.center()), icon);
}

const QPixmap &IconCellDelegate::pictureOf(const QByteArray &bytes) const
{
    auto found = m_pictures.find(bytes);
    if (found == m_pictures.end()) {
        // A failed decode is stored too, as a null pixmap, so those bytes are not decoded again
        // and their cell shows only its background.
        const QImage image = core::iconFromString(std::string_view(bytes.constData(), size_t(bytes.size())));
        found = m_pictures.insert(bytes, QPixmap::fromImage(image));
    }
    // The reference points into the hash and is used before the next insert.
    return *found;
}

} // namespace gui
