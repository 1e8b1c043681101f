// Small helpers shared by the client's parts: icons in list cells, waiting with the GUI
// responsive, the disk serial that identifies this computer, paper file names, printing,
// starting with the desktop session, the desktop link, name resolution, running copies.
#pragma once

#include <QImage>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace shell {

// The image in ICO file form: what icon cells of lists and task list files hold.
std::string IconToString(const QImage &icon);
// The image an icon cell holds; a null image for bytes that are no icon.
QImage IconFromString(std::string_view bytes);

// Returns after at least ms milliseconds, handling pending events of this thread all the while
// (at least once, also for 0). Handlers may therefore run inside it.
void Delay(int ms);

// Exchanges the two bytes of every 16-bit word in place; an odd last byte stays.
void SwapBytes(char *buffer, std::size_t length);

// The serial number of the first disk, at most 20 bytes; empty when it cannot be read.
std::string GetDiskSerial();

// The SWF file name of the document named at the end of an address: "x/a.b.doc" gives "a.swf".
std::string SwfNameFromUrl(std::string_view address);

// Prints a document with the office suite's headless printing to the default printer.
// done runs on this thread when printing ends: false when the suite is missing or failed.
// PrintDoc (messages.h) is the client's print command built on it.
void PrintWithOfficeSuite(const std::string &path, std::function<void(bool printed)> done);

// Whether the desktop session starts an entry of this name, and switching the client's own.
bool IsAutoRun(const std::string &valueName);
void SetAutoRun(bool on);

// Puts a launcher of the client on the desktop unless one of that name is there.
void CreateDesktopLink();

// The first IPv4 address of a host as "a.b.c.d " (one blank after), or " " when it does
// not resolve. A port after the host ("127.0.0.1:8080") is ignored.
std::string HostToIP(std::string_view host);

// The number of running processes whose program file is called programName, in any letter
// case, this process included.
int CountRunning(std::string_view programName = "pemra");

} // namespace shell
