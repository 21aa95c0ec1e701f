#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where the saved state lives, and how a state tree is read from and written to a file.
namespace Helpers
{
// The "quorvelone" folder in the user's application-data folder.
juce::File getApplicationDataDirectory();

// The tree in `file` (its XML form, or else its compact stream form); an invalid
// tree when the file holds neither or cannot be read.
juce::ValueTree loadValueTree (const juce::File& file);

// Writes `v` to `file` through a temporary file beside it. True only when `file`
// now holds the whole tree; on any failure the file keeps its old content.
bool saveValueTree (const juce::ValueTree& v, const juce::File& file, bool asXml);
} // namespace Helpers
