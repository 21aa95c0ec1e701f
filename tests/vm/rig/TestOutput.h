#pragma once

#include <juce_core/juce_core.h>

// Where a program in the test machine leaves files for people to look at: the
// guest writes them into its results share, and the run copies them into the
// build's test-output folder afterwards.
namespace TestOutput
{
juce::File getFolder();
}
