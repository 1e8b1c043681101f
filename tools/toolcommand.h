// Subcommands of pemra-tool register themselves here, one file each.
#pragma once

#include <QStringList>

namespace tool {

struct Command {
    const char *name; // first argument, such as "treelist"
    const char *usage; // lines shown by "pemra-tool help"
    int (*run)(const QStringList &args); // args after the name; returns the exit code
    bool drawsText = false; // needs the GUI's fonts (never a screen)
};

// Defined at namespace scope in a command's file: static tool::Registration r{{...}};
struct Registration {
    explicit Registration(Command command);
};

} // namespace tool
