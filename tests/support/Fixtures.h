#pragma once

#include <juce_core/juce_core.h>

// The text of a file below tests/fixtures, named by its path there, such as
// "preset/two-pages.json"; empty when there is no such file.
juce::String loadFixture (const juce::String& relativePath);
