// Flash's gradients as Qt brushes: the colour ramp Flash draws from a gradient record's stops,
// mixed in light for linear-RGB gradients, and spreads laid out for devices that can only pad.
#pragma once

#include "swf/movie.h"

#include <QBrush>
#include <QGradient>
#include <QRectF>

namespace swf {

// The ramp Flash draws from the gradient's stops under the colour transform, as stops a device
// mixes straight in their stored values.
QGradientStops gradientStops(const Gradient &gradient, const ColorTransform &cx);

// The brush of a gradient fill, in the shape's space. area (shape space), when given, is what the
// brush must cover: a repeating or reflecting spread is then laid out over it in whole cycles, so
// that a device that draws only padded gradients (a PDF) shows the same.
QBrush gradientBrush(const FillStyle &fill, const ColorTransform &cx, const QRectF &area = {});

// Most cycles a spread is laid out in; beyond them the device's own spread is used.
constexpr int MaxSpreadCycles = 256;

} // namespace swf
