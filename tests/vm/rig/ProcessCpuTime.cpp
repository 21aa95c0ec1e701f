#include "rig/ProcessCpuTime.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace ProcessCpuTime
{
double seconds()
{
    // The second field, the program's name in parentheses, may hold blanks:
    // the fields are counted from its closing parenthesis.
    const auto stat = juce::File ("/proc/self/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

    // After the name: state (field 3) ... utime (field 14) and stime (field 15).
    constexpr int utimeIndex = 14 - 3;

    if (fields.size() <= utimeIndex + 1)
        return -1.0;

    const auto ticks = fields[utimeIndex].getLargeIntValue() + fields[utimeIndex + 1].getLargeIntValue();
    return (double) ticks / (double) ::sysconf (_SC_CLK_TCK);
}

double during (const std::function<void()>& work)
{
    const auto before = seconds();
    work();
    return seconds() - before;
}
} // namespace ProcessCpuTime
