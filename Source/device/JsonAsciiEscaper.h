#pragma once

#include <juce_core/juce_core.h>

// Turns JSON text into pure ASCII for the controller's SysEx, where a byte of
// 0x80 or more would be taken for the start of a channel message on its way
// through the system's MIDI path. Every character outside ASCII becomes its
// JSON escape, \uXXXX (a surrogate pair above U+FFFF); ASCII bytes stay as they
// are. Characters outside ASCII are only valid inside JSON strings, where the
// escape means the same character, so the controller parses the same document.
//
// The input is taken as UTF-8. A byte sequence that is not UTF-8 (a stray or
// missing continuation byte, an overlong form, a surrogate, a code beyond
// U+10FFFF) becomes one U+FFFD, escaped, for each of its longest broken runs.
struct JsonAsciiEscaper
{
    static juce::String escape (const char* utf8, size_t numBytes);
    static juce::String escape (const juce::String& text);
};
