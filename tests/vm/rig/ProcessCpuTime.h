#pragma once

#include <functional>

// The CPU time that this process has used, all its threads together, as the
// kernel counts it (/proc/self/stat): what tells a thread that waits from one
// that spins.
namespace ProcessCpuTime
{
// User and system time so far, in seconds; negative when it cannot be read.
double seconds();

// The CPU time used while `work` ran, in seconds.
double during (const std::function<void()>& work);
} // namespace ProcessCpuTime
