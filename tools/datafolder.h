// "--data DIR" before a subcommand: the installation in DIR instead of the tool's own folder.
#pragma once

#include "client/core/installation.h"

#include <QDir>
#include <QStringList>

namespace tool {

// Takes "--data DIR" off the front of args, when there.
inline core::Installation installationOf(QStringList &args)
{
    if (args.size() >= 2 && args[0] == "--data") {
        const QString folder = QDir(args[1]).absolutePath();
        args = args.mid(2);
        return core::Installation::portable(folder);
    }
    return core::Installation::ofRunningProgram();
}

} // namespace tool
