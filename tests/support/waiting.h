// Waiting in tests for what the event loop brings.
#pragma once

#include <chrono>
#include <functional>

// Handles events until the condition holds; false when it still does not after the limit.
bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(20));
