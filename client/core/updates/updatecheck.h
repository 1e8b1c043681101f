// The client's side of updates without widgets: the once-per-run comparison of the installed
// version with the one the site offers, and the start of the updater beside the client.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace updates {

// Copies the site's version.tmp (update base + "version.tmp") into appDir and compares it with
// version.cfg. When the site offers a newer version, CurVersion takes the offered companion
// number and the answer is true. Version itself is never changed, and nothing is written when
// the offer is not newer. Any failure (no answer, an error status, a file that cannot be
// written) means false.
bool CheckNewVersion(const std::string &updateBase, const std::string &appDir);

// Runs CheckNewVersion on a worker thread and hands the answer to done on the GUI thread; the
// GUI thread goes on with its work meanwhile. done is not called when the client ends first.
void checkNewVersionInBackground(std::string updateBase, std::string appDir, std::function<void(bool newer)> done);

// The updater program beside the client.
QString updaterPath(const std::string &appDir);

// Starts the updater detached, with no arguments, in appDir. False, with nothing started, when
// the program is missing; whether an existing one could start is not awaited.
bool StartUpdater(const std::string &appDir);

} // namespace updates
