// The dark look both programs wear: its colours, named once, its palette, font and style sheet.
#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace theme {

// Graphite greys, one calm blue accent, near-white glyphs.
namespace colour {
inline const QColor window {0x1e, 0x21, 0x26};
inline const QColor base {0x17, 0x1a, 0x1e};
inline const QColor panel {0x26, 0x2a, 0x30};
inline const QColor raised {0x2f, 0x34, 0x3b};
inline const QColor line {0x3a, 0x40, 0x48};
inline const QColor deep {0x12, 0x14, 0x17};
inline const QColor ink {0xe8, 0xeb, 0xee};
inline const QColor mutedInk {0x63, 0x6b, 0x74};
inline const QColor accent {0x3b, 0x8e, 0xde};
inline const QColor accentLight {0x6a, 0xb0, 0xf0};
inline const QColor accentDark {0x23, 0x64, 0xa8};
inline const QColor paper {0xdd, 0xe3, 0xea};
inline const QColor danger {0xd9, 0x45, 0x3c};
inline const QColor dangerDark {0xa3, 0x2d, 0x26};
inline const QColor white {0xff, 0xff, 0xff};
inline const QColor activeSelection {0x24, 0x50, 0x7d};
inline const QColor alternateRow {0x1c, 0x1f, 0x24};
inline const QColor buttonBorder {0x43, 0x4a, 0x53};
inline const QColor buttonBottom {0x2b, 0x30, 0x37};
inline const QColor buttonHoverBottom {0x33, 0x39, 0x41};
inline const QColor buttonHoverTop {0x3e, 0x45, 0x4e};
inline const QColor buttonTop {0x35, 0x3b, 0x43};
inline const QColor dimInk {0x9a, 0xa3, 0xad};
inline const QColor disabledBorder {0x30, 0x35, 0x3c};
inline const QColor disabledButton {0x25, 0x29, 0x2e};
inline const QColor headerBottom {0x28, 0x2c, 0x32};
inline const QColor indicatorBorder {0x55, 0x5d, 0x67};
inline const QColor itemIndicatorBorder {0x8a, 0x93, 0x9e};
inline const QColor lineHover {0x4c, 0x54, 0x5e};
inline const QColor menuSelection {0x3a, 0x43, 0x4e};
inline const QColor progressBottom {0x2f, 0x7b, 0xc4};
inline const QColor rowHover {0x26, 0x2b, 0x32};
inline const QColor scrollHandle {0x3d, 0x44, 0x4d};
inline const QColor scrollHandleHover {0x4f, 0x58, 0x62};
inline const QColor selection {0x2a, 0x3d, 0x52};
inline const QColor softInk {0xc9, 0xce, 0xd4};
inline const QColor splitter {0x2a, 0x2e, 0x34};
inline const QColor sunken {0x1b, 0x1e, 0x22};
inline const QColor tabSelectedBottom {0x2a, 0x2f, 0x36};
inline const QColor tabSelectedTop {0x34, 0x3a, 0x42};
} // namespace colour

// The style sheet with every @name replaced by its colour.
QString styleSheet();

// Fusion style, dark palette, the style sheet and the UI font ("微软雅黑", else the installed
// Chinese font).
void applyDarkTheme(QApplication &app);

} // namespace theme
