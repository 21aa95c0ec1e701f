#include "fuzz/support/FuzzFramework.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
// The framework's own step of its message loop: dispatches what is pending and
// returns at once when nothing is (declared by its modules where they use it).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace FuzzFramework
{
void initialise()
{
    // Kept to the very end of the process, never shut down: the fuzzer leaves
    // through exit(), when the framework's own statics may be gone already.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
}

bool runPostedMessages (int maxRounds)
{
    // One round runs the whole queue, and what the messages post meanwhile.
    auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });

    for (int round = 0; round < maxRounds && ! *reached; ++round)
        juce::dispatchNextMessageOnSystemQueue (true);

    return *reached;
}
} // namespace FuzzFramework
