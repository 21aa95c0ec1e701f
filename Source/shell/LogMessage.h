#pragma once

#include <juce_core/juce_core.h>

// One stored log line split into what its table shows: the time of day of its
// millisecond time stamp and the text after the first blank.
//
// A line is the decimal time stamp (an unsigned 32-bit count of milliseconds),
// one blank and the text. The time stamp is read as far as its digits go, wide
// enough for the whole unsigned range, so that lines from 2^31 ms on (about
// 24.8 days after the MIDI link started) still show their true time of day.
class LogMessage
{
public:
    explicit LogMessage (const juce::String& text)
        : timestamp (formatTimeOfDay (leadingMilliseconds (text)))
        , message (text.fromFirstOccurrenceOf (" ", false, false))
    {
    }

    juce::String getTimestamp() const { return timestamp; }
    juce::String getMessage() const { return message; }

private:
    // The number the line begins with; 0 when it does not begin with a digit.
    // Digits past the 32-bit range no longer change it, so a malformed line
    // cannot overflow.
    static juce::uint64 leadingMilliseconds (const juce::String& text)
    {
        constexpr juce::uint64 limit = juce::uint64 (1) << 40;
        juce::uint64 ms = 0;

        for (auto p = text.getCharPointer(); p.isDigit() && ms < limit; ++p)
            ms = ms * 10 + (juce::uint64) (*p - '0');

        return ms;
    }

    // "%02d:%02d:%02d.%03d": the time within the day, hours wrapping at 24.
    static juce::String formatTimeOfDay (juce::uint64 ms)
    {
        return juce::String::formatted ("%02d:%02d:%02d.%03d",
                                        (int) (ms / 3600000 % 24),
                                        (int) (ms / 60000 % 60),
                                        (int) (ms / 1000 % 60),
                                        (int) (ms % 1000));
    }

    juce::String timestamp;
    juce::String message;
};
