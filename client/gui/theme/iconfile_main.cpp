// pemra-icon FILE: writes the program's icon as a PNG picture, which the build puts beside the
// programs for the desktop and autostart entries to name.
#include "client/gui/theme/artwork.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: pemra-icon FILE\n", stderr);
        return 2;
    }
    if (!gui::art::trayIcon().pixmap(48, 48).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "pemra-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
