// What the client's command line asks for: a movie to read, or an answer on the terminal.
#pragma once

#include <QString>
#include <QStringList>

namespace app {

struct CommandLine {
    enum class Action { Run, Help, Version, Wrong };
    Action action = Action::Run;
    QString movie; // Run: an absolute path, or empty
    QString problem; // Wrong: what is wrong with it
};

// Reads the arguments after the program's name. A movie's path is made absolute against
// workingDir, as a running copy that is handed it starts elsewhere.
CommandLine parseCommandLine(const QStringList &arguments, const QString &workingDir);

// The text of --help, and of --version.
QString helpText();
QString versionText();

} // namespace app
