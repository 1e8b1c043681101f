// Writes the SWF fuzzer's starting corpus: small files that each ask for much work of one kind,
// at the sizes that once took minutes or gigabytes.
#include "swfbuilder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace swftest;

namespace {

struct Seed {
    const char *name;
    QByteArray file;
};

std::vector<Seed> seeds()
{
    const QByteArray place = placeObject2(1, 1) + showFrame();
    QByteArray zigzags = zigzagShape(1, 20000, 15000);
    for (int depth = 1; depth <= 100; ++depth)
        zigzags += placeObject2(depth, 1);
    return {
        {"shape-14m-edges.swf", movie(staircaseShape(1, 14'000'000) + place, Form::Zlib)},
        {"shape-60m-edges.swf", movie(staircaseShape(1, 60'000'000) + place, Form::Zlib)},
        {"morph-10m-edges.swf", movie(staircaseMorph(1, 10'000'000) + place, Form::Zlib)},
        {"zigzag-100-placements.swf", movie(zigzags + showFrame(), Form::Zlib, 1000, 750)},
        {"bitmap-4096-faded-100.swf", movie(bitmapPlacedFaded(4096, 100) + showFrame(), Form::Zlib, 400, 400)},
        {"font-65535-codes-2m-chars.swf", movie(fontAndLongText(1, 2, 65535, 2'000'000) + placeObject2(1, 2) + showFrame(), Form::Zlib)},
        {"stage-30000.swf", movie(showFrame(), Form::Plain, 30000, 30000)},
    };
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: swf_seeds FOLDER\n", stderr);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "swf_seeds: cannot make %s\n", argv[1]);
        return 1;
    }
    for (const Seed &seed : seeds()) {
        QFile file(dir.filePath(seed.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.file) != seed.file.size()) {
            std::fprintf(stderr, "swf_seeds: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        std::printf("%-32s %8lld bytes\n", seed.name, static_cast<long long>(seed.file.size()));
    }
    return 0;
}
