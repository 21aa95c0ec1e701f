#pragma once

#include <functional>

// Turns the message loop of the test's own (message) thread.
namespace MessageLoop
{
// Dispatches pending messages for about `milliseconds`.
void run (int milliseconds);

// The time-outs bound only a wait that fails: a sanitizer's build on a busy
// machine runs many times slower than a plain one, and a wait that succeeds
// ends as soon as it can.
constexpr int defaultTimeoutMilliseconds = 30000;

// Dispatches messages until `condition` holds or `timeoutMilliseconds` have passed;
// returns whether the condition held.
bool runUntil (const std::function<bool()>& condition, int timeoutMilliseconds = defaultTimeoutMilliseconds);

// Dispatches messages until everything posted to the message thread before this
// call has run; returns false when that takes longer than `timeoutMilliseconds`.
bool runPosted (int timeoutMilliseconds = defaultTimeoutMilliseconds);
} // namespace MessageLoop
