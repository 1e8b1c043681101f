// The client's side of updates without widgets: the once-per-run comparison of the installed
// version with the one the site offers, and the start of the updater beside the client.
#pragma once

#include "client/core/installation.h"

#include <QString>

#include <functional>
#include <string>

namespace updates {

// Copies the site's version.tmp (update base + "version.tmp") beside the programs and compares it with
// version.cfg. When the site offers a newer version, CurVersion takes the offered companion
// number and the answer is true. Version itself is never changed, and nothing is written when
// the offer is not newer. Any failure (no answer, an error status, a file that cannot be
// written) means false.
bool CheckNewVersion(const std::string &updateBase, const core::Installation &installation);

// Runs CheckNewVersion on a worker thread and hands the answer to done on the GUI thread; the
// GUI thread goes on with its work meanwhile. done is not called when the client ends first.
void checkNewVersionInBackground(
    std::string updateBase, core::Installation installation, std::function<void(bool newer)> done);

// Starts the updater detached, with no arguments, in the program's folder. False, with nothing started, when
// the program is missing; whether an existing one could start is not awaited.
bool StartUpdater(const core::Installation &installation);

} // namespace updates
