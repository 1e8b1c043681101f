// pemra-icon FILE [SIZE]: writes the program's icon, as a PNG picture of SIZE pixels (48 unless
// given) or, for a FILE ending in .svg, as a scalable SVG drawing. The build puts the picture
// beside the programs for the desktop and autostart entries to name; the package's icon theme
// takes both.
#include "client/gui/theme/artwork.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

constexpr int kSvgSize = 256;

bool writeSvg(const QString &path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(kSvgSize, kSvgSize));
    svg.setViewBox(QRect(0, 0, kSvgSize, kSvgSize));
    svg.setTitle(QString::fromUtf8("佩姆（Pemra）"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    gui::art::paintProgramIcon(painter, QSizeF(kSvgSize, kSvgSize));
    return painter.end();
}

bool writePng(const QString &path, int size)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        gui::art::paintProgramIcon(painter, QSizeF(size, size));
    }
    return picture.save(path, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int size = argc == 3 ? QByteArray(argv[2]).toInt() : 48;
    if (argc < 2 || argc > 3 || size <= 0) {
        std::fputs("usage: pemra-icon FILE.png [SIZE] | pemra-icon FILE.svg\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!(path.endsWith(".svg") ? writeSvg(path) : writePng(path, size))) {
        std::fprintf(stderr, "pemra-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
