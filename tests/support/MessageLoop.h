#pragma once

#include <functional>

// Turns the message loop of the test's own (message) thread.
namespace MessageLoop
{
// Dispatches pending messages for about `milliseconds`.
void run (int milliseconds);

// Dispatches messages until `condition` holds or `timeoutMilliseconds` have passed;
// returns whether the condition held.
bool runUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

// Dispatches messages until everything posted to the message thread before this
// call has run; returns false when that takes longer than `timeoutMilliseconds`.
bool runPosted (int timeoutMilliseconds = 5000);
} // namespace MessageLoop
