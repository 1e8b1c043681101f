// Writes the SWF fuzzer's starting corpus: small files that each ask for much work of one kind,
// at the sizes that once took minutes or gigabytes.
#include "tests/swf/swfbuilder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace swftest;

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
    for (const NamedMovie &seed : hostileMovies()) {
        QFile file(dir.filePath(seed.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.file) != seed.file.size()) {
            std::fprintf(stderr, "swf_seeds: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        std::printf("%-32s %8lld bytes\n", seed.name, static_cast<long long>(seed.file.size()));
    }
    return 0;
}
