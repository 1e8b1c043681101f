// Draws the icon cells of a grid from the ICO bytes they hold, centred, each picture decoded
// once; every other cell is drawn as usual.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace gui {

class IconCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const QPixmap &pictureOf(const QByteArray &bytes) const;

    mutable QHash<QByteArray, QPixmap> m_pictures;
};

} // namespace gui
