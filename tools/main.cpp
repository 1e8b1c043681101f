#include "tools/toolcommand.h"

#include <QGuiApplication>

#include <cstdio>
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

int main(int argc, char **argv)
{
    // Drawing pages and setting their text needs the GUI's fonts, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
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
