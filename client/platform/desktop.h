// The desktop's stand-ins for the client's Windows habits: starting with the session, the
// desktop launcher and printing a document.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace platform {

// What a desktop entry of the client starts and shows; core::Installation says where each lies.
struct Launcher {
    QString program; // the Exec line's program
    QString folder; // the Path line, none when empty
    QString icon; // a picture's path or an icon theme's name
};

// The name of the autostart entry and of the desktop launcher, as GBK bytes.
const std::string &autoRunName();

// Prints a document with the office suite's headless printing to the default printer.
// done runs on this thread when printing ends: false when the suite is missing or failed.
// The client's print command, PrintDoc (gui messages.h), is built on it.
void printWithOfficeSuite(const std::string &path, std::function<void(bool printed)> done);

// Whether the desktop session starts an entry of this name, and switching the client's own.
bool IsAutoRun(const std::string &valueName);
void SetAutoRun(bool on, const Launcher &launcher);

// Puts a launcher of the client on the desktop unless one of that name is there.
void CreateDesktopLink(const Launcher &launcher);

} // namespace platform
