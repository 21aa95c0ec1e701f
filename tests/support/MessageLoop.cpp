/*
 * Turns the calling thread's message loop in short slices until a time or a condition is reached.
 */
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

namespace MessageLoop
{
void run (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

bool runUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        // Checks once more at the deadline, so a success in the last slice still counts.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
bool runPosted (int timeoutMilliseconds)
{
    auto reached = std::make_shared<bool> (false);
    // Posted messages run in order, and the shared flag outlives a wait that times out before the
    // callback runs.
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return runUntil ([reached] { return *reached; }, timeoutMilliseconds);
}
} // namespace MessageLoop
