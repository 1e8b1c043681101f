// The client's side of updates without widgets: the once-per-run comparison of the installed
// version with the one the site offers, and the start of the updater beside the client.
#pragma once

#include "client/core/installation.h"
#include "common/jobs.h"

#include <QString>

#include <functional>
#include <string>

namespace updates {

// Copies the site's version.tmp (update base + "version.tmp") beside the programs and compares it with
// version.cfg. When the site offers a newer version, CurVersion takes the offered companion
// number and the answer is true. Version itself is never changed, and nothing is written when
// the offer is not newer. No answer, an error status or a version.tmp that cannot be written
// mean false; a newer offer whose number cannot be recorded in version.cfg throws
// files::FileError, as the updater would start from numbers that are not there.
bool CheckNewVersion(const std::string &updateBase, const core::Installation &installation);

// Runs CheckNewVersion as a job of runner and hands its answer or failure to done on receiver's
// thread; that thread goes on with its work meanwhile. done is not called once the receiver is
// gone or the runner cancelled the job.
void checkNewVersionInBackground(jobs::Runner &runner, QObject *receiver, std::string updateBase,
    core::Installation installation, std::function<void(jobs::Result<bool> newer)> done);

// Starts the updater detached, with no arguments, in the program's folder. False, with nothing started, when
// the program is missing; whether an existing one could start is not awaited.
bool StartUpdater(const core::Installation &installation);

} // namespace updates
