// Every movie of the shared test data, rendered at its stage size, against the picture an
// independent player made of it: PSNR of at least 24 dB and at most 3% of the pixels off
// by more than 32 in some channel, both measured after compositing on white.
#include "swf/movie.h"
#include "swf/render.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string_view>

namespace {

// Movies whose first frame depends on running their scripts, which the player does not do.
const std::map<QString, const char *> needsScripts = {
    {"opaque_background", "an ActionScript 2 action block sets the background of the instance \"right\""},
};

struct Reference {
    QString name;
    QString movie;
    QString picture;
    bool onMovieBackground; // the suite's movies show their own background, documents white
};

std::vector<Reference> references()
{
    std::vector<Reference> all;
    const QDir root(testpaths::testDataDir() + "/swf");
    // Document pages, and the first page of a whole document, each beside its picture.
    for (const char *folder : {"documents", "multipage"}) {
        const QDir dir(root.filePath(folder));
        const QString prefix = folder == std::string_view("multipage") ? "multipage_" : "";
        for (const QString &file : dir.entryList({"*.swf"}, QDir::Files, QDir::Name)) {
            QString base = file.chopped(4);
            all.push_back({prefix + base, dir.filePath(file), dir.filePath(base + ".png"), false});
        }
    }
    // Small movies of the visual suite, and those that pin Flash's rules, each in its own folder.
    for (const char *folder : {"visual", "rules"}) {
        const QDir suite(root.filePath(folder));
        for (const QString &dir : suite.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            all.push_back({dir, suite.filePath(dir + "/test.swf"), suite.filePath(dir + "/expected.png"), true});
    }
    return all;
}

void PrintTo(const Reference &ref, std::ostream *os)
{
    *os << ref.name.toStdString();
}

struct Difference {
    double psnr;
    double offShare;
};

// Channels composited on white with integer arithmetic, as the shared comparison tool does.
std::array<int, 3> onWhite(QRgb p)
{
    int a = qAlpha(p);
    auto c = [a](int v) { return (v * a + 255 * (255 - a)) / 255; };
    return {c(qRed(p)), c(qGreen(p)), c(qBlue(p))};
}

Difference compare(const QImage &expected, const QImage &actual)
{
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    double squares = 0;
    int64_t off = 0;
    for (int y = 0; y < e.height(); ++y) {
        const auto *le = reinterpret_cast<const QRgb *>(e.constScanLine(y));
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        for (int x = 0; x < e.width(); ++x) {
            auto pe = onWhite(le[x]), pa = onWhite(la[x]);
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                int d = std::abs(pe[c] - pa[c]);
                squares += d * d;
                worst = std::max(worst, d);
            }
            off += worst > 32;
        }
    }
    double pixels = double(e.width()) * e.height();
    double mse = squares / (3 * pixels);
    return {mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse), off / pixels};
}

class SwfReference : public ::testing::TestWithParam<Reference> { };

TEST_P(SwfReference, RendersCloseToTheReferencePicture)
{
    const Reference &ref = GetParam();
    if (auto it = needsScripts.find(ref.name); it != needsScripts.end())
        GTEST_SKIP() << it->second;
    QFile file(ref.movie);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ref.movie.toStdString();
    const swf::Movie movie = swf::Movie::parse(file.readAll());
    const QImage expected(ref.picture);
    ASSERT_FALSE(expected.isNull()) << ref.picture.toStdString();
    QColor background = ref.onMovieBackground ? swf::toQColor(movie.background()) : QColor(Qt::white);
    const QImage actual = swf::renderFrame(movie, 0, expected.size(), background);
    Difference d = compare(expected, actual);
    RecordProperty("psnr", std::to_string(d.psnr));
    RecordProperty("off_share", std::to_string(d.offShare));
    std::printf("%-40s psnr %6.1f dB  off %6.2f%%\n", qPrintable(ref.name), d.psnr, d.offShare * 100);
    EXPECT_GE(d.psnr, 24.0) << ref.name.toStdString();
    EXPECT_LE(d.offShare, 0.03) << ref.name.toStdString();
}

// The frame recorded as paper records it (a printer, a PDF) and played back onto an image of the
// stage's size: the same as the screen draws, the anti-aliasing of the playback aside.
QImage drawnOnPaper(const swf::Movie &movie, QSize size, QColor background)
{
    QPicture paper;
    QPainter recorder(&paper);
    swf::Renderer(movie).paint(recorder, 0, swf::showAllTransform(movie.header().stage, QSizeF(size)));
    recorder.end();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter player(&image);
    player.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    player.drawPicture(0, 0, paper);
    return image;
}

// Movies whose paper form plays back less exactly than it is recorded, and the PSNR they keep.
const std::map<QString, std::pair<double, const char *>> softerPlayback = {
    {"simple_shapes_gradients_repeat",
        {20.0,
            "its eleven repeats, laid out as one ramp for paper, play back through the image's colour table "
            "of 1024 entries, which softens each step by half a pixel"}},
};

TEST_P(SwfReference, PaperShowsWhatTheScreenShows)
{
    const Reference &ref = GetParam();
    const auto softer = softerPlayback.find(ref.name);
    QFile file(ref.movie);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ref.movie.toStdString();
    const swf::Movie movie = swf::Movie::parse(file.readAll());
    const QSize size = QImage(ref.picture).size();
    const QColor background = swf::toQColor(movie.background());
    const Difference d = compare(swf::renderFrame(movie, 0, size, background), drawnOnPaper(movie, size, background));
    std::printf(
        "%-40s paper against screen: psnr %6.1f dB  off %6.2f%%\n", qPrintable(ref.name), d.psnr, d.offShare * 100);
    if (softer == softerPlayback.end())
        EXPECT_GE(d.psnr, 35.0) << ref.name.toStdString();
    else
        EXPECT_GE(d.psnr, softer->second.first) << ref.name.toStdString() << ": " << softer->second.second;
}

INSTANTIATE_TEST_SUITE_P(Movies, SwfReference, ::testing::ValuesIn(references()),
    [](const auto &info) { return info.param.name.toStdString(); });

TEST(SwfReferenceData, IsPresent)
{
    EXPECT_FALSE(references().empty()) << "no reference movies under " << testpaths::testDataDir().toStdString()
                                       << "/swf: the shared test data folder (../shared/testdata) is missing";
}

} // namespace
