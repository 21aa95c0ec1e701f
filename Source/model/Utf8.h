#pragma once

#include <juce_core/juce_core.h>

// The framework walks UTF-8 text trusting every sequence to be complete: a
// broken one near the end of a text (a lead byte whose continuation bytes are
// missing) makes it step over the terminating zero and read on past the end.
// Text from outside is checked with this before the framework's readers see it.
namespace Utf8
{
// Whether `bytes` are UTF-8 throughout: every sequence complete, none
// overlong, no surrogate, nothing beyond U+10FFFF.
inline bool isValid (const juce::uint8* bytes, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        size_t extra = 0;
        juce::uint8 low = 0x80, high = 0xBF; // the byte after the lead

        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return false;

        if (extra >= size - i)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + k];

            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }

        i += extra + 1;
    }

    return true;
}
} // namespace Utf8
