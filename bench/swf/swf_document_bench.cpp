// A long scanned document against a short one, both made the way the site makes its movies:
// every page a full-page JPEG picture of 1200 x 1600 with a page of text over it. Prints the
// time to the first page drawn and the peak resident memory after page 1 and after paging
// through every page, for a 3-page and a 100-page document in the same run.
#include "bench/swf/rss.h"
#include "site/swfwriter.h"
#include "swf/movie.h"
#include "swf/render.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>

namespace {

constexpr int PageWidth = 600, PageHeight = 800; // pixels of the stage
constexpr QSize PictureSize(1200, 1600);

QByteArray scannedPage(int seed)
{
    QImage image(PictureSize, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 240));
    QPainter painter(&image);
    QRandomGenerator random {uint32_t(seed)};
    // Grey speckles and tinted blocks, so that the JPEG has the weight of a real scan.
    for (int i = 0; i < 4000; ++i) {
        int grey = 120 + int(random.bounded(120));
        painter.fillRect(int(random.bounded(PictureSize.width())), int(random.bounded(PictureSize.height())),
            2 + int(random.bounded(6)), 2 + int(random.bounded(6)), QColor(grey, grey, grey));
    }
    painter.fillRect(100, 100 + seed % 7 * 150, 1000, 300, QColor(200, 220, 240));
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return jpeg;
}

QPainterPath pageOfText(int page)
{
    QPainterPath text;
    QFont font;
    font.setPixelSize(14);
    for (int line = 0; line < 40; ++line)
        text.addText(40, 60 + line * 18, font,
            QStringLiteral("Page %1, line %2: 试卷 the quick brown fox jumps over the lazy dog 0123456789")
                .arg(page + 1)
                .arg(line + 1));
    return text;
}

QByteArray document(int pages)
{
    swf::MovieWriter writer(PageWidth, PageHeight, Qt::white);
    for (int page = 0; page < pages; ++page) {
        const uint16_t picture = writer.defineJpeg(scannedPage(page));
        const uint16_t cover = writer.defineBitmapRect(picture, PictureSize, QRectF(0, 0, PageWidth, PageHeight));
        const uint16_t text = writer.defineShape(pageOfText(page), Qt::black);
        if (page > 0) {
            writer.remove(1);
            writer.remove(2);
        }
        writer.place(cover, 1);
        writer.place(text, 2);
        writer.stopAndShowFrame();
    }
    const std::string file = writer.finish(true);
    return QByteArray(file.data(), qsizetype(file.size()));
}

struct Figures {
    double firstPageMs, afterFirstMb, afterAllMb, picturesKeptMb;
};

Figures measure(const QByteArray &file)
{
    resetPeakRss();
    QImage image(QSize(PageWidth, PageHeight), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    const swf::Movie movie = swf::Movie::parse(file);
    const swf::Renderer renderer(movie);
    const QTransform view = swf::showAllTransform(movie.header().stage, QSizeF(image.size()));
    auto draw = [&](int frame) {
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.paint(painter, frame, view);
    };
    draw(0);
    Figures f {timer.nsecsElapsed() / 1e6, peakRssMb(), 0, 0};
    for (int frame = 1; frame < movie.frameCount(); ++frame)
        draw(frame);
    f.afterAllMb = peakRssMb();
    f.picturesKeptMb = movie.pictureBytes() / 1048576.0;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray shortDocument = document(3);
    const QByteArray longDocument = document(100);
    // Image plugins and fonts load on first use; that cost belongs to neither document.
    measure(document(1));
    std::printf("document      pages  file KB  first page ms  peak RSS after page 1 MB  after all pages MB  pictures "
                "kept MB\n");
    const Figures s = measure(shortDocument);
    std::printf("short         %5d  %7lld  %13.1f  %24.1f  %18.1f  %16.1f\n", 3,
        static_cast<long long>(shortDocument.size() / 1024), s.firstPageMs, s.afterFirstMb, s.afterAllMb,
        s.picturesKeptMb);
    const Figures l = measure(longDocument);
    std::printf("long          %5d  %7lld  %13.1f  %24.1f  %18.1f  %16.1f\n", 100,
        static_cast<long long>(longDocument.size() / 1024), l.firstPageMs, l.afterFirstMb, l.afterAllMb,
        l.picturesKeptMb);
    std::printf(
        "first page: long / short %.2f (aim at most 2); after all pages: long - short %.1f MB (aim at most 128)\n",
        l.firstPageMs / s.firstPageMs, l.afterAllMb - s.afterAllMb);
    return 0;
}
