/*
 * Turns the client's arguments into one action: a help or version answer, an error with its
 * reason, or a run with at most one movie. Options before any "--" are scanned for help and
 * version first, so those win. A second pass over all the arguments does three things. It rejects
 * any other dash word before "--". It rejects a second non-empty path. It makes the one path clean
 * and absolute against the working directory.
 */
#include "client/app/commandline.h"

#include "version.h"

#include <QDir>

#include <algorithm>

namespace app {

namespace {

bool isHelp(const QString &argument)
{
    return argument == QLatin1String("-h") || argument == QLatin1String("--help");
}

bool isVersion(const QString &argument)
{
    return argument == QLatin1String("-v") || argument == QLatin1String("--version");
}

} // namespace

// A question for the terminal wins over anything else on the line, as the answer is all that runs.
CommandLine parseCommandLine(const QStringList &arguments, const QString &workingDir)
{
    // indexOf gives -1 when there is no "--", and mid(0, -1) then takes the whole list. So for
    // ["a.swf", "--", "-h"], only ["a.swf"] is checked, and -h is later taken as a second path.
    const QStringList options = arguments.mid(0, arguments.indexOf(QLatin1String("--")));
    if (std::any_of(options.begin(), options.end(), isHelp))
        return {CommandLine::Action::Help, {}, {}};
    if (std::any_of(options.begin(), options.end(), isVersion))
        return {CommandLine::Action::Version, {}, {}};
    CommandLine line;
    bool optionsEnd = false;
    for (const QString &argument : arguments) {
        if (!optionsEnd && argument == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && argument.startsWith(u'-') && argument.size() > 1) {
            // A lone "-" has size 1, so it is no option and is taken as the movie's path.
            return {CommandLine::Action::Wrong, {}, QStringLiteral("unknown option %1").arg(argument)};
        } else if (!line.movie.isEmpty()) {
            return {CommandLine::Action::Wrong, {}, QStringLiteral("one movie at a time, not also %1").arg(argument)};
        } else if (!argument.isEmpty()) {
            line.movie = QDir::cleanPath(QDir(workingDir).absoluteFilePath(argument));
        }
    }
    return line;
}

QString helpText()
{
    return QStringLiteral("Usage: pemra [FILE.swf]\n"
                          "佩姆（Pemra）: exam papers from the site, downloaded, read and kept.\n"
                          "\n"
                          "  FILE.swf       read this movie in the reader, from page 1; a client that\n"
                          "                 already runs for this user is handed it and comes to the front\n"
                          "  -h, --help     show this help and end\n"
                          "  -v, --version  show the version and end\n");
}

QString versionText()
{
    return QStringLiteral("pemra " PEMRA_VERSION "\n");
}

} // namespace app
