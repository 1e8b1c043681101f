// Waiting in tests for what the event loop brings.
#pragma once

#include <functional>

// Handles events until the condition holds; false when it still does not after timeoutMs.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 20000);
