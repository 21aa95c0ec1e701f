#pragma once

#include <juce_core/juce_core.h>

namespace JsonText
{
// Whether two texts are the same as JSON sees text: as UTF-16 code units. The
// framework's JSON writer escapes a character beyond U+FFFF as a surrogate
// pair, and its reader takes each half of the pair as a character of its own;
// read back, such a text holds the pair where it held the character.
bool sameUtf16Units (const juce::String& a, const juce::String& b);
} // namespace JsonText
