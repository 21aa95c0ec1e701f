#include "JsonAsciiEscaper.h"

#include <cstring>
#include <string>

namespace
{
constexpr juce::uint32 replacementCharacter = 0xFFFD;

bool inRange (juce::uint8 byte, juce::uint8 low, juce::uint8 high) { return byte >= low && byte <= high; }

// The range allowed for the byte after a lead byte (which rules out overlong
// forms, surrogates and codes beyond U+10FFFF), and the number of continuation
// bytes that follow the lead; 0 for a byte that cannot lead.
int continuationBytesAfter (juce::uint8 lead, juce::uint8& secondLow, juce::uint8& secondHigh)
{
    secondLow = 0x80;
    secondHigh = 0xBF;

    if (inRange (lead, 0xC2, 0xDF))
        return 1;

    if (inRange (lead, 0xE0, 0xEF))
    {
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;

        return 2;
    }

    if (inRange (lead, 0xF0, 0xF4))
    {
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;

        return 3;
    }

    return 0;
}

void appendEscape (std::string& out, juce::uint32 unit)
{
    static const char* const hex = "0123456789abcdef";
    out += "\\u";

    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(unit >> shift) & 0xF];
}

void appendEscapedCharacter (std::string& out, juce::uint32 character)
{
    if (character < 0x10000)
    {
        appendEscape (out, character);
        return;
    }

    const auto offset = character - 0x10000;
    appendEscape (out, 0xD800 + (offset >> 10));
    appendEscape (out, 0xDC00 + (offset & 0x3FF));
}
} // namespace

juce::String JsonAsciiEscaper::escape (const char* utf8, size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (utf8);
    std::string out;
    out.reserve (numBytes);

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            out += static_cast<char> (lead);
            ++i;
            continue;
        }

        juce::uint8 secondLow = 0, secondHigh = 0;
        const auto expected = continuationBytesAfter (lead, secondLow, secondHigh);
        auto character = (juce::uint32) (lead & (0x3F >> expected));
        size_t used = 1;

        for (; used <= (size_t) expected && i + used < numBytes; ++used)
        {
            const auto next = bytes[i + used];
            const auto low = used == 1 ? secondLow : (juce::uint8) 0x80;
            const auto high = used == 1 ? secondHigh : (juce::uint8) 0xBF;

            if (! inRange (next, low, high))
                break;

            character = (character << 6) | (next & 0x3F);
        }

        // A whole character, or the broken run up to (not including) the byte that broke it.
        appendEscapedCharacter (out, expected > 0 && used == (size_t) expected + 1 ? character : replacementCharacter);
        i += used;
    }

    return juce::String (out);
}

juce::String JsonAsciiEscaper::escape (const juce::String& text)
{
    // The bytes as the text holds them: the framework's own count decodes them
    // first, and stops at an overlong NUL or counts an overlong form short.
    const auto* utf8 = text.toRawUTF8();
    return escape (utf8, std::strlen (utf8));
}
