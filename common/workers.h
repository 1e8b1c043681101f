// Short-lived worker threads and their hand-off to the GUI thread. A worker is started and
// forgotten: it ends by itself. Each result reaches the GUI thread through HandOff, a call in
// which the worker waits; the GUI thread never waits for a worker, except once at exit through
// StopAll, which first releases every worker waiting in HandOff.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace workers {

using StopFlag = std::atomic_bool;

// Runs body on a thread of its own. stop becomes true when the process stops its workers;
// pass it to transfers as their cancel flag. An exception ends the body silently.
void Start(std::function<void(const StopFlag &stop)> body);

// Runs fn on the thread of the application object and waits until it has run. Returns false,
// fn not run, when there is no application object, the call was dropped, or workers are being
// stopped. Called on that thread itself, runs fn at once.
bool handOff(std::function<void()> fn);

// Sets the stop flag, releases workers waiting in HandOff and waits until every worker has
// ended. Called on the GUI thread when the application quits; later Starts run normally.
void stopAll();

// Workers started and not yet ended.
std::size_t running();

} // namespace workers
