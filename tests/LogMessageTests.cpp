/*
 * Checks how LogMessage splits a log line: a leading run of decimal digits is a millisecond stamp,
 * shown as a time of day, and the text after the first blank is the message.
 */
#include "shell/LogMessage.h"

#include <gtest/gtest.h>

TEST (LogMessage, TimeColumnShowsTheTimeOfDayOfTheMillisecondStamp)
{
    constexpr juce::uint64 hour = 3600000, minute = 60000, second = 1000;

    struct Case
    {
        const char* what;
        juce::String line;
        const char* time;
    };

    // The stamp is taken modulo one day. For example, 2147483648 ms is 24 whole days plus 73883648
    // ms, which is 20 h, 31 min, 23 s and 648 ms. A line that does not begin with a digit shows
    // midnight, and the digits end at the first non-digit, so 61000abc reads as 61000 ms, or one
    // minute and one second.
    const Case cases[] = {
        { "zero", "0 boot", "00:00:00.000" },
        { "milliseconds only", "12 text", "00:00:00.012" },
        { "every field", juce::String (hour + 2 * minute + 3 * second + 4) + " x", "01:02:03.004" },
        { "last millisecond of the day", juce::String (24 * hour - 1) + " x", "23:59:59.999" },
        { "a whole day wraps to midnight", juce::String (24 * hour) + " x", "00:00:00.000" },
        { "just below 2^31", "2147483647 x", "20:31:23.647" },
        { "2^31: no longer a signed 32-bit number", "2147483648 x", "20:31:23.648" },
        { "largest unsigned 32-bit stamp", "4294967295 x", "17:02:47.295" },
        { "no blank after the digits", "5000", "00:00:05.000" },
        { "a letter first", "x12 text", "00:00:00.000" },
        { "a blank first", " 12 text", "00:00:00.000" },
        { "a sign first", "-5 text", "00:00:00.000" },
        { "empty line", "", "00:00:00.000" },
        { "digits glued to text", "61000abc def", "00:01:01.000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (LogMessage (c.line).getTimestamp(), c.time);
    }
}

TEST (LogMessage, MessageIsEverythingAfterTheFirstBlank)
{
    struct Case
    {
        const char* line;
        const char* message;
    };

    // Only the first blank separates: later and repeated blanks belong to the message, a line
    // without a stamp is still split at its first blank, and a line without a blank has an empty
    // message.
    const Case cases[] = {
        { "12 text with  blanks, commas ", "text with  blanks, commas " },
        { "12", "" },
        { "12 ", "" },
        { "12  two blanks", " two blanks" },
        { "no-stamp here", "here" },
        { "", "" },
        { "7 1,Note On,1,C3   100", "1,Note On,1,C3   100" },
        { "9 caf\xc3\xa9", "caf\xc3\xa9" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        EXPECT_EQ (LogMessage (juce::String::fromUTF8 (c.line)).getMessage(), juce::String::fromUTF8 (c.message));
    }
}
