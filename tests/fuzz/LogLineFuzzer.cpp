// Log and monitor lines: any text as a stored line splits into the time of day
// of its leading millisecond count and the text after its first blank, and the
// MIDI monitor's columns are the comma-separated fields of that text, empty
// ones in their place. A monitor line made as the application makes it, from
// any message and time stamp, gives back its time, port, kind, channel and data.
//
// The first byte picks the input: even, the rest is a line of any text (as the
// MIDI link decodes the controller's text); odd,
// four bytes of time stamp, then the bytes of one MIDI message.

#include "device/Midi.h"
#include "device/QuorvelCommand.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzFramework.h"
#include "shell/LogMessage.h"
#include "shell/MidiView.h"

#include <cstring>

namespace
{
constexpr juce::uint64 millisecondsPerDay = 24 * 60 * 60 * 1000;

bool isTimeOfDay (const juce::String& text)
{
    if (text.length() != 12 || text[2] != ':' || text[5] != ':' || text[8] != '.')
        return false;

    for (const auto index : { 0, 1, 3, 4, 6, 7, 9, 10, 11 })
        if (! juce::CharacterFunctions::isDigit (text[index]))
            return false;

    return text.substring (0, 2).getIntValue() < 24 && text.substring (3, 5).getIntValue() < 60
        && text.substring (6, 8).getIntValue() < 60;
}

juce::String timeOfDay (juce::uint64 ms)
{
    ms %= millisecondsPerDay;
    return juce::String::formatted ("%02d:%02d:%02d.%03d",
                                    (int) (ms / 3600000),
                                    (int) (ms / 60000 % 60),
                                    (int) (ms / 1000 % 60),
                                    (int) (ms % 1000));
}

// The fields between commas, empty ones kept.
juce::StringArray fieldsOf (const juce::String& text)
{
    juce::StringArray fields;
    auto rest = text;

    for (auto comma = rest.indexOfChar (','); comma >= 0; comma = rest.indexOfChar (','))
    {
        fields.add (rest.substring (0, comma));
        rest = rest.substring (comma + 1);
    }

    fields.add (rest);
    return fields;
}

void checkLine (const juce::String& line)
{
    const LogMessage message (line);
    FUZZ_CHECK (isTimeOfDay (message.getTimestamp()));

    const auto blank = line.indexOfChar (' ');
    FUZZ_CHECK (message.getMessage() == (blank < 0 ? juce::String() : line.substring (blank + 1)));

    // A time stamp as the application writes it: at most ten digits, then a blank.
    const auto digits = line.initialSectionContainingOnly ("0123456789");

    if (digits.isNotEmpty() && digits.length() <= 10 && blank == digits.length())
        FUZZ_CHECK (message.getTimestamp() == timeOfDay ((juce::uint64) digits.getLargeIntValue()));
    else if (digits.isEmpty())
        FUZZ_CHECK (message.getTimestamp() == "00:00:00.000");

    FUZZ_CHECK (MidiView::getCellText (line, 1) == message.getTimestamp());

    const auto fields = fieldsOf (message.getMessage());

    for (int column = 2; column <= 5; ++column)
        FUZZ_CHECK (MidiView::getCellText (line, column) == fields[column - 2]);

    for (const auto column : { -1, 0, 6, 7, std::numeric_limits<int>::max() })
        MidiView::getCellText (line, column);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size < 1)
        return 0;

    if ((data[0] & 1) == 0)
    {
        // Lines hold the controller's text as the link decodes it.
        checkLine (QuorvelCommand::decodeText (data + 1, (int) size - 1));
        return 0;
    }

    if (size < 6)
        return 0;

    juce::uint32 ts = 0;
    std::memcpy (&ts, data + 1, sizeof (ts));
    const juce::MidiMessage message (data + 5, (int) size - 5);
    const juce::String source ((data[0] & 2) != 0 ? "2" : "1");

    // As the application makes a monitor line of a message from a monitor input.
    const auto description = Midi::getMidiMessageDescription (message);
    const auto line = juce::String (ts) + " " + source + "," + description;
    checkLine (line);

    const auto described = fieldsOf (description);
    FUZZ_CHECK (described.size() == 3);
    FUZZ_CHECK (MidiView::getCellText (line, 1) == timeOfDay (ts));
    FUZZ_CHECK (MidiView::getCellText (line, 2) == source);
    FUZZ_CHECK (MidiView::getCellText (line, 3) == described[0]);
    FUZZ_CHECK (MidiView::getCellText (line, 4) == described[1]);
    FUZZ_CHECK (MidiView::getCellText (line, 5) == described[2]);
    return 0;
}
