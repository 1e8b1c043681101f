// Gradient stop rules as Flash Player draws them, on small movies built here. The rules are
// those of the GRADIENT record in Adobe's SWF file format documentation (version 19: stops, their
// ratios 0 to 255, the pad, reflect and repeat spread modes), and, where the file breaks its
// rules (stops out of order, sharing a ratio, more than the shape version allows), what Adobe's
// Flash Player draws, as its picture of such a movie in the shared test data shows: a place
// takes its colour from the first stop in file order whose ratio reaches it, mixed with the stop
// before that one in the file, and beyond every ratio the last stop's colour; of stops sharing a
// ratio, each but the last shows as a line one place of the 256 wide. Linear and radial
// gradients take the same ramp. A linear-RGB gradient (interpolation mode 1) mixes its colours
// in light, through sRGB's transfer function. Every rule holds on screen images and on paper (a
// printer or a PDF, here a recorded picture played back), where spreads are laid out for devices
// that only pad.
#include "tests/swf/swfbuilder.h"

#include "swf/movie.h"
#include "swf/render.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <cmath>

using namespace swftest;

namespace {

struct Stop {
    int ratio;
    QRgb color;
};

constexpr int Width = 256; // pixels: pixel x shows the ramp at ratio x + 0.5

struct Layout {
    int spread = 0; // 0 pad, 1 reflect, 2 repeat
    bool halfWidth = false; // the gradient square spans the left half only, to show the spread
    bool linearRgb = false;
    bool radial = false; // centred on the middle of the top edge
};

// A DefineShape3 square Width pixels wide and 10 high with a gradient along x.
QByteArray gradientMovie(const std::vector<Stop> &stops, Layout layout = {})
{
    const int w = Width * 20, h = 200;
    const int span = layout.halfWidth ? w / 2 : w;
    Bits b;
    b.u16(1).rect(0, w, 0, h);
    b.u8(1).u8(layout.radial ? 0x12 : 0x10);
    b.ubits(1, 1).ubits(5, 22).sbits(22, int(span / 32768.0 * 65536)).sbits(22, int(span / 32768.0 * 65536));
    b.ubits(1, 0).ubits(5, 16).sbits(16, span / 2).sbits(16, 0).align();
    b.ubits(2, uint32_t(layout.spread)).ubits(2, layout.linearRgb ? 1 : 0).ubits(4, uint32_t(stops.size()));
    for (const Stop &s : stops)
        b.u8(s.ratio).u8(qRed(s.color)).u8(qGreen(s.color)).u8(qBlue(s.color)).u8(255);
    b.u8(0).ubits(4, 1).ubits(4, 0);
    b.ubits(1, 0).ubits(5, 0x05).ubits(5, 16).sbits(16, 0).sbits(16, 0).ubits(1, 1);
    const int d[4][2] = {{w, 0}, {0, h}, {-w, 0}, {0, -h}};
    for (const auto &e : d)
        b.ubits(1, 1).ubits(1, 1).ubits(4, 15).ubits(1, 1).sbits(17, e[0]).sbits(17, e[1]);
    b.ubits(1, 0).ubits(5, 0);
    return movie(tag(32, b.data()) + placeObject2(1, 1) + showFrame(), Form::Plain, Width, 10);
}

QImage drawOnScreen(const QByteArray &file)
{
    return swf::renderFrame(swf::Movie::parse(file), 0, QSize(Width, 10), Qt::white);
}

QImage drawOnPaper(const QByteArray &file)
{
    const swf::Movie movie = swf::Movie::parse(file);
    QPicture paper;
    QPainter recorder(&paper);
    swf::Renderer(movie).paint(recorder, 0, swf::showAllTransform(movie.header().stage, QSizeF(Width, 10)));
    recorder.end();
    QImage image(Width, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter player(&image);
    player.drawPicture(0, 0, paper);
    return image;
}

void expectNear(QRgb actual, QRgb expected, int x)
{
    constexpr int Tolerance = 6;
    EXPECT_NEAR(qRed(actual), qRed(expected), Tolerance) << "at x " << x;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), Tolerance) << "at x " << x;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), Tolerance) << "at x " << x;
}

// The ratio a radial gradient across the whole width shows at pixel x of the middle row.
double radialRatio(int x)
{
    return 255 * std::hypot(x + 0.5 - Width / 2.0, 5.5) / (Width / 2.0);
}

// The colour a part t of the way from a to b.
QRgb mix(QRgb a, QRgb b, double t)
{
    auto m = [t](int u, int v) { return int(u + (v - u) * t + 0.5); };
    return qRgb(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)));
}

// The same, mixed in light: sRGB values taken to light and back.
QRgb mixInLight(QRgb a, QRgb b, double t)
{
    auto light = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    auto value = [](double l) {
        return int(255 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055) + 0.5);
    };
    auto m = [&](int u, int v) { return value(light(u) + (light(v) - light(u)) * t); };
    return qRgb(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)));
}

constexpr QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255), Cyan = qRgb(0, 255, 255),
               Yellow = qRgb(255, 255, 0);

struct Probe {
    int x;
    QRgb expected;
};

struct RuleCase {
    const char *rule;
    QByteArray movie;
    std::vector<Probe> probes;
};

std::vector<RuleCase> rules()
{
    return {
        {"in order", gradientMovie({{0, Red}, {255, Blue}}),
            {{64, mix(Red, Blue, 64.5 / 255)}, {200, mix(Red, Blue, 200.5 / 255)}}},
        {"a stop behind the ramp's end starts the stretch after that end from its own ratio and colour",
            gradientMovie({{0, Red}, {128, Green}, {50, Cyan}, {255, Blue}}),
            {{64, mix(Red, Green, 64.5 / 128)}, {192, mix(Cyan, Blue, 142.5 / 205)}}},
        {"a radial gradient takes its stops by the same rule",
            gradientMovie({{0, Red}, {128, Green}, {50, Cyan}, {255, Blue}}, {.radial = true}),
            {{168, mix(Red, Green, radialRatio(168) / 128)}, {232, mix(Cyan, Blue, (radialRatio(232) - 50) / 205)}}},
        {"a last stop behind the ramp's end changes nothing up to ratio 255",
            gradientMovie({{0, Red}, {128, Green}, {255, Blue}, {128, Cyan}}),
            {{100, mix(Red, Green, 100.5 / 128)}, {250, mix(Green, Blue, 122.5 / 127)}}},
        {"two stops sharing a ratio make a sharp step",
            gradientMovie({{0, Red}, {128, Green}, {128, Blue}, {255, Yellow}}),
            {{120, mix(Red, Green, 120.5 / 128)}, {132, mix(Blue, Yellow, 4.5 / 127)}}},
        {"of three stops sharing a ratio, the last starts the next stretch",
            gradientMovie({{0, Red}, {128, Green}, {128, Blue}, {128, Cyan}, {255, Yellow}}),
            {{120, mix(Red, Green, 120.5 / 128)}, {132, mix(Cyan, Yellow, 4.5 / 127)}}},
        {"stops sharing a ratio, but the last, each show as a line one place wide, in file order",
            gradientMovie({{0, Red}, {128, Green}, {128, Blue}, {128, Cyan}, {255, Yellow}}),
            {{128, Green}, {129, Blue}, {131, mix(Cyan, Yellow, 3.5 / 127)}}},
        {"beyond every ratio the ramp keeps the last stop's colour, not the highest one's",
            gradientMovie({{0, Red}, {200, Blue}, {100, Yellow}}), {{100, mix(Red, Blue, 100.5 / 200)}, {230, Yellow}}},
        {"before the first stop and after the last, pad keeps their colours", gradientMovie({{64, Red}, {192, Blue}}),
            {{10, Red}, {128, mix(Red, Blue, 64.5 / 128)}, {250, Blue}}},
        {"one stop is one colour", gradientMovie({{100, Green}}), {{5, Green}, {250, Green}}},
        {"no stop draws nothing", gradientMovie({}), {{5, qRgb(255, 255, 255)}, {250, qRgb(255, 255, 255)}}},
        {"more stops than DefineShape3 allows are all drawn",
            gradientMovie({{0, Red}, {20, Green}, {40, Red}, {60, Green}, {80, Red}, {100, Green}, {120, Red},
                {140, Green}, {200, Blue}, {255, Yellow}}),
            {{170, mix(Green, Blue, 30.5 / 60)}, {250, mix(Blue, Yellow, 50.5 / 55)}}},
        // Beyond the gradient square (the right half), repeat starts the padded ramp again
        // and reflect runs it backwards: both carry the padding at the ends.
        {"repeat spread repeats the padded ramp",
            gradientMovie({{64, Red}, {192, Blue}}, {.spread = 2, .halfWidth = true}), {{130, Red}, {250, Blue}}},
        {"reflect spread mirrors the padded ramp",
            gradientMovie({{64, Red}, {192, Blue}}, {.spread = 1, .halfWidth = true}), {{130, Blue}, {250, Red}}},
        {"a linear-RGB gradient mixes in light", gradientMovie({{0, Red}, {255, Blue}}, {.linearRgb = true}),
            {{8, mixInLight(Red, Blue, 8.5 / 255)}, {64, mixInLight(Red, Blue, 64.5 / 255)},
                {127, mixInLight(Red, Blue, 127.5 / 255)}, {247, mixInLight(Red, Blue, 247.5 / 255)}}},
        {"a linear-RGB ramp repeats in light",
            gradientMovie({{0, Green}, {255, Blue}}, {.spread = 2, .halfWidth = true, .linearRgb = true}),
            {{64, mixInLight(Green, Blue, 64.5 / 128)}, {192, mixInLight(Green, Blue, 64.5 / 128)}}},
    };
}

TEST(SwfGradients, StopsFollowFlashRulesOnScreenAndOnPaper)
{
    for (const RuleCase &c : rules()) {
        SCOPED_TRACE(c.rule);
        for (const auto &[device, image] :
            {std::pair {"screen", drawOnScreen(c.movie)}, {"paper", drawOnPaper(c.movie)}}) {
            SCOPED_TRACE(device);
            for (const Probe &p : c.probes)
                expectNear(image.pixel(p.x, 5), p.expected, p.x);
        }
    }
}

} // namespace
