// The boxes of the client's updates. Each is modal to its window but opened without a nested
// event loop: the window waits for the answer while downloads, fetches and timers go on.
#pragma once

#include "client/core/installation.h"

#include <functional>
#include <string>

class QWidget;

namespace gui {

// Starts the updater beside the client and returns true. When it is missing, opens a box over
// window that says so and returns false at once; saidWhy, when given, runs once the box closes.
bool startUpdaterOrSayWhy(const core::Installation &installation, QWidget *window, std::function<void()> saidWhy = {});

// Says over window that a package manager updates this client, and how: the installed layout's
// answer to a newer version (newer) and to the settings' update button. closed runs once the box
// closes.
void tellToUpdateThePackage(QWidget *window, bool newer, std::function<void()> closed);

// Asks over window whether to update now; answered follows with the answer when the box closes.
void askToUpdate(QWidget *window, std::function<void(bool update)> answered);

} // namespace gui
