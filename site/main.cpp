// pemra-site: generates the demo or benchmark site, serves it, and stages an installation for it.
#include "site/generator.h"
#include "site/server.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

// Every usage error prints this text and returns 2.
const char *const kUsage = "usage: pemra-site generate DIR [--profile demo|large] [--host HOST:PORT]\n"
                           "       pemra-site serve DIR [--port N] [--rate KB/s]\n"
                           "       pemra-site install DIR APPDIR [--host HOST:PORT] [--offer-update]\n";

constexpr int kDefaultPort = 8080;

// Set only while run() is serving, so the signal handler can stop that server; cleared once run()
// returns.
site::Server *g_server = nullptr;

void stopServing(int)
{
    if (g_server)
        g_server->stop();
}

// The value after an option, or the fallback when the option is absent.
QString option(const QStringList &args, const QString &name, const QString &fallback)
{
    // A trailing option with no value falls back too: {"DIR", "--port"} gives the fallback.
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

QString defaultHost()
{
    return QStringLiteral("127.0.0.1:%1").arg(kDefaultPort);
}

int generate(const QStringList &args)
{
    const auto profile = site::profileNamed(option(args, "--profile", "demo"));
    // A missing DIR or an unknown profile name prints usage.
    if (args.isEmpty() || !profile) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const site::GenerateSummary summary =
        site::generate(args[0], {*profile, option(args, "--host", defaultHost()).toStdString()});
    const site::SiteFolders folders = site::foldersOf(args[0]);
    std::printf("Generated %d categories (%d leaves), %d papers, %d movies in %.1f s\n"
                "  served folder: %s\n  signing key:   %s\n  installation:  %s\n",
        summary.categories, summary.leaves, summary.papers, summary.movies, timer.elapsed() / 1000.0,
        qPrintable(folders.served), qPrintable(folders.keys), qPrintable(folders.install));
    return 0;
}

int serve(const QStringList &args)
{
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool ok = false;
    // Both an unparsable value and one outside 1 to 65535 are refused before anything binds.
    const int port = option(args, "--port", QString::number(kDefaultPort)).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        std::fputs("pemra-site: --port needs a number from 1 to 65535\n", stderr);
        return 2;
    }
    const int rateKb = option(args, "--rate", "0").toInt(&ok);
    if (!ok || rateKb < 0) {
        std::fputs("pemra-site: --rate needs a number of kilobytes per second (0 for no limit)\n", stderr);
        return 2;
    }
    site::Server server(args[0]);
    // The rate is taken in kilobytes and passed on in bytes: 64 becomes 65536; 0 means no limit.
    server.setRate(size_t(rateKb) * 1024);
    server.setLogger([](const std::string &line) {
        std::printf("[site] %s\n", line.c_str());
        std::fflush(stdout);
    });
    server.bind(port);
    std::printf("[site] serving %s on http://127.0.0.1:%d/\n", qPrintable(args[0]), port);
    std::fflush(stdout);
    // The handlers are installed only after bind, with g_server already set, so Ctrl-C during
    // run() stops the server and lets main return 0.
    g_server = &server;
    std::signal(SIGINT, stopServing);
    std::signal(SIGTERM, stopServing);
    server.run();
    g_server = nullptr;
    return 0;
}

int install(const QStringList &args)
{
    if (args.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string host = option(args, "--host", defaultHost()).toStdString();
    // --offer-update is a bare flag that counts wherever it appears.
    site::install(args[0], args[1], host, args.contains("--offer-update"));
    std::printf("Installation data for http://%s/ staged in %s\n", host.c_str(), qPrintable(args[1]));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Glyph outlines need the font database, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication is created before any command runs, since movies render text through Qt
    // fonts.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Taking the command off leaves DIR as args[0] for every handler.
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    // Any std::exception from a command, such as a FileError, is printed and gives exit code 1.
    try {
        if (command == "generate")
            return generate(args);
        if (command == "serve")
            return serve(args);
        if (command == "install")
            return install(args);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "pemra-site: %s\n", error.what());
        return 1;
    }
    // A missing or unknown command prints usage and returns 2.
    std::fputs(kUsage, stderr);
    return 2;
}
