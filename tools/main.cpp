#include "tools/toolcommand.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tool {

static std::vector<Command> &commands()
{
    static std::vector<Command> all;
    return all;
}

Registration::Registration(Command command)
{
    commands().push_back(command);
}

} // namespace tool

static int printUsage(FILE *to)
{
    std::fputs("usage: pemra-tool COMMAND ...\n", to);
    for (const auto &command : tool::commands())
        std::fprintf(to, "%s\n", command.usage);
    return to == stderr ? 2 : 0;
}

static bool drawsText(int argc, char **argv)
{
    for (const auto &command : tool::commands()) {
        if (argc > 1 && std::strcmp(argv[1], command.name) == 0)
            return command.drawsText;
    }
    return false;
}

// Commands that draw pages and set their text get the GUI's fonts on the offscreen platform; the
// others stay off the GUI, which would only add its warnings to their error output.
static std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    if (!drawsText(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

int main(int argc, char **argv)
{
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return printUsage(stderr);
    const QString name = args.takeFirst();
    if (name == "help" || name == "--help")
        return printUsage(stdout);
    for (const auto &command : tool::commands()) {
        if (name == command.name)
            return command.run(args);
    }
    std::fprintf(stderr, "pemra-tool: unknown command %s\n", qPrintable(name));
    return printUsage(stderr);
}
