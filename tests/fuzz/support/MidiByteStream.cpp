/*
 * Walks the bytes once, from each status byte to the end of its message.
 */
#include "fuzz/support/MidiByteStream.h"

std::vector<juce::MidiMessage> cutIntoMidiMessages (const juce::uint8* bytes, size_t size)
{
    std::vector<juce::MidiMessage> messages;

    for (size_t i = 0; i < size;)
    {
        const auto status = bytes[i];

        if (status < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 1;

        if (status == 0xF0)
        {
            // With no F7 left, the SysEx keeps every byte up to the end.
            while (i + length < size && bytes[i + length] != 0xF7)
                ++length;

            if (i + length < size)
                ++length; // the F7
        }
        else
        {
            length = (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (status);

            // For example, 0x90 calls for three bytes; with only two left, that message is dropped
            // and the walk stops.
            if (i + length > size)
                break;
        }

        messages.emplace_back (bytes + i, (int) length);
        i += length;
    }

    return messages;
}
