/*
 * Compares two texts by turning each into its list of UTF-16 code units, so a character above
 * U+FFFF equals the surrogate pair that stands for it.
 */
#include "fuzz/support/JsonText.h"

#include <vector>

namespace JsonText
{
namespace
{
std::vector<juce::uint32> utf16Units (const juce::String& text)
{
    std::vector<juce::uint32> units;

    // getAndAdvance() stops at the end even after a broken UTF-8 sequence.
    for (auto p = text.getCharPointer();;)
    {
        const auto c = (juce::uint32) p.getAndAdvance();

        // A zero code point ends the list.
        if (c == 0)
            break;

        if (c >= 0x10000)
        {
            // For example, U+1F600 gives 0xF600 after subtracting, which becomes 0xD83D here and
            // 0xDE00 below.
            units.push_back (0xD800 + ((c - 0x10000) >> 10));
            units.push_back (0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
        {
            units.push_back (c);
        }
    }

    return units;
}
} // namespace

bool sameUtf16Units (const juce::String& a, const juce::String& b) { return utf16Units (a) == utf16Units (b); }
} // namespace JsonText
