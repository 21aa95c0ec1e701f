/*
 * Cuts a raw MIDI byte stream into messages one byte at a time, keeping its state across push()
 * calls. pending holds the message being built, inSysEx marks an open SysEx, and runningStatus
 * with expected lets data bytes continue a channel message. handleStatus starts each message, and
 * deliver hands finished ones to onMessage.
 */
#include "rig/MidiStreamParser.h"

void MidiStreamParser::push (const juce::uint8* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = data[i];

        // Real-time bytes go out at once and leave pending, running status and an open SysEx
        // untouched, so a clock inside a SysEx does not cut it.
        if (byte >= 0xF8)
        {
            deliver (&byte, 1);
            continue;
        }

        if (inSysEx)
        {
            if (byte < 0x80 || byte == 0xF7)
            {
                pending.push_back (byte);

                if (byte == 0xF7)
                {
                    deliver (pending.data(), pending.size());
                    pending.clear();
                    inSysEx = false;
                }

                continue;
            }

            // Any other status byte ends the SysEx here, delivered without F7; the byte then falls
            // through and starts a new message.
            deliver (pending.data(), pending.size());
            pending.clear();
            inSysEx = false;
        }

        if (byte >= 0x80)
        {
            handleStatus (byte);
            continue;
        }

        // Running status: after 90 3C 64, the bytes 3E 64 become 90 3E 64.
        if (pending.empty())
        {
            if (runningStatus == 0)
                continue; // a data byte without status: nothing to attach it to

            pending.push_back (runningStatus);
        }

        pending.push_back (byte);

        if ((int) pending.size() == expected)
        {
            deliver (pending.data(), pending.size());
            pending.clear();
        }
    }
}

void MidiStreamParser::handleStatus (juce::uint8 status)
{
    pending.clear();

    if (status == 0xF0)
    {
        pending.push_back (status);
        inSysEx = true;
        runningStatus = 0;
        return;
    }

    if (status == 0xF7)
        return; // an end of SysEx without its start

    // System common statuses clear running status, so stray data bytes after their message are
    // dropped.
    runningStatus = status < 0xF0 ? status : 0;
    expected = juce::MidiMessage::getMessageLengthFromFirstByte (status);

    if (expected == 1)
        deliver (&status, 1);
    else
        pending.push_back (status);
}

void MidiStreamParser::deliver (const juce::uint8* data, size_t size)
{
    if (onMessage != nullptr)
        onMessage (juce::MidiMessage (data, (int) size));
}
