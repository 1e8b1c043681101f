// pemra-stats: prints one line for every presence datagram the client sends.
#include "formats/datagram.h"
#include "site/stats.h"

#include <QDateTime>
#include <QString>

#include <cstdio>
#include <exception>

// Accepts either no arguments, which selects presence::kPort, or exactly "--port N" with N from 1
// to 65535. Anything else prints the usage and exits with 2.
int main(int argc, char **argv)
{
    int port = presence::kPort;
    if (argc == 3 && QString(argv[1]) == "--port") {
        bool ok = false;
        port = QString(argv[2]).toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            port = -1;
    } else if (argc != 1) {
        port = -1;
    }
    if (port < 0) {
        std::fprintf(stderr, "usage: pemra-stats [--port N]   (default %d)\n", presence::kPort);
        return 2;
    }
    try {
        site::StatsSocket socket(static_cast<std::uint16_t>(port));
        std::printf("[stats] listening on udp 127.0.0.1:%d\n", port);
        std::fflush(stdout);
        // Runs until receive yields nothing, then exits with 0. A bind failure exits with 1. Each
        // line is flushed at once so it appears promptly even when stdout is a pipe.
        while (const auto datagram = socket.receive()) {
            std::printf("[stats] %s %s %s\n", qPrintable(QTime::currentTime().toString("HH:mm:ss")),
                datagram->second.c_str(), site::describeDatagram(datagram->first).c_str());
            std::fflush(stdout);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "pemra-stats: %s\n", error.what());
        return 1;
    }
    return 0;
}
