#include "client/core/downloads/listicons.h"

#include "client/core/iconcell.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace downloads {

namespace {

using treelist::kListIcons;
using treelist::ListIcon;

constexpr int kSide = 16;
// The mean difference of two pictures' channels (0 to 255) under which they are one picture.
// Two builds' painters differ in the shading of a few edge pixels, well under 1; a picture drawn
// at 32 x 32 and brought down to 16 x 16 differs by up to 14; the icons differ from each other by
// 38 and more.
constexpr double kSamePicture = 18.0;

// Compared as 16 x 16 premultiplied pixels, so that the colour of a transparent pixel, which
// painters leave as they like, counts for nothing.
QImage comparable(QImage picture)
{
    if (picture.size() != QSize(kSide, kSide))
        picture = picture.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

double difference(const QImage &a, const QImage &b)
{
    long total = 0;
    for (int y = 0; y < kSide; ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < kSide; ++x) {
            total += std::abs(qAlpha(left[x]) - qAlpha(right[x])) + std::abs(qRed(left[x]) - qRed(right[x]))
                + std::abs(qGreen(left[x]) - qGreen(right[x])) + std::abs(qBlue(left[x]) - qBlue(right[x]));
        }
    }
    return double(total) / (kSide * kSide * 4);
}

struct KnownIcon {
    ListIcon icon;
    std::string cell;
    QImage picture;
};

const std::array<KnownIcon, kListIcons.size()> &knownIcons()
{
    static const auto known = [] {
        std::array<KnownIcon, kListIcons.size()> icons;
        std::transform(kListIcons.begin(), kListIcons.end(), icons.begin(), [](ListIcon icon) {
            const std::string_view bytes = treelist::listIconBytes(icon);
            return KnownIcon {icon, std::string(bytes), comparable(core::iconFromString(bytes))};
        });
        return icons;
    }();
    return known;
}

} // namespace

const std::string &iconCell(ListIcon icon)
{
    return std::find_if(knownIcons().begin(), knownIcons().end(), [icon](const KnownIcon &known) {
        return known.icon == icon;
    })->cell;
}

std::optional<ListIcon> iconShown(std::string_view cell)
{
    for (const KnownIcon &known : knownIcons()) {
        if (known.cell == cell)
            return known.icon;
    }
    const QImage picture = core::iconFromString(cell);
    if (picture.isNull())
        return std::nullopt;
    const QImage shown = comparable(picture);
    std::optional<ListIcon> nearest;
    double nearestDifference = kSamePicture;
    for (const KnownIcon &known : knownIcons()) {
        if (known.picture.isNull())
            continue;
        if (const double apart = difference(shown, known.picture); apart < nearestDifference) {
            nearest = known.icon;
            nearestDifference = apart;
        }
    }
    return nearest;
}

} // namespace downloads
