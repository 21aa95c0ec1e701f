/*
 * Turns each delegate callback into one text line, kept with its timestamp in call order through
 * record; lines() hands back just the texts.
 */
#include "support/RecordingMidiDelegate.h"

RecordingMidiDelegate::~RecordingMidiDelegate()
{
    // Clears the watched flag, if one was given, so the test can see that the delegate is gone.
    if (aliveFlag != nullptr)
        *aliveFlag = false;
}

juce::StringArray RecordingMidiDelegate::lines() const
{
    juce::StringArray result;

    for (const auto& call : calls)
        result.add (call.line);

    return result;
}

void RecordingMidiDelegate::record (juce::uint32 ts, const juce::String& line)
{
    // A call from another thread is still recorded, and counted as well.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
        ++callsOffMessageThread;

    calls.push_back ({ line, ts });
}

// The four events without payload each record a fixed word.
void RecordingMidiDelegate::midiControllerDidReceiveAck (juce::uint32 ts) { record (ts, "ack"); }
void RecordingMidiDelegate::midiControllerDidReceiveNack (juce::uint32 ts) { record (ts, "nack"); }
void RecordingMidiDelegate::midiControllerDidReceivePresetChange (juce::uint32 ts) { record (ts, "preset change"); }
void RecordingMidiDelegate::midiControllerDidReceiveSnapshotChange (juce::uint32 ts) { record (ts, "snapshot change"); }

void RecordingMidiDelegate::midiControllerDidReceiveSnapshotBankChange (juce::uint32 ts, int newBankNumber)
{
    // Bank 3, for example, is recorded as "bank 3".
    record (ts, "bank " + juce::String (newBankNumber));
}

void RecordingMidiDelegate::midiControllerDidReceivePreset (juce::uint32 ts, const juce::String& response)
{
    // The response follows the prefix unchanged, so an empty response leaves "preset " with its
    // trailing space.
    record (ts, "preset " + response);
}

void RecordingMidiDelegate::midiControllerDidReceiveSnapshotList (juce::uint32 ts, const juce::String& response)
{
    record (ts, "snapshot list " + response);
}

void RecordingMidiDelegate::midiControllerDidReceiveDeviceInfo (juce::uint32 ts, const juce::String& response)
{
    record (ts, "device info " + response);
}

void RecordingMidiDelegate::midiControllerDidReceiveMemoryInfo (juce::uint32 ts, const juce::String& response)
{
    record (ts, "memory info " + response);
}

void RecordingMidiDelegate::midiControllerDidReceiveSystemCall (juce::uint32 ts, const juce::String& response)
{
    record (ts, "system call " + response);
}

void RecordingMidiDelegate::midiControllerDidReceiveNonControlMessage (juce::uint32 ts,
                                                                       const juce::String& source,
                                                                       const juce::MidiMessage& message)
{
    // The description comes from Midi::getMidiMessageDescription, so the line follows its wording.
    record (ts, "non-control " + source + " " + Midi::getMidiMessageDescription (message));
}

void RecordingMidiDelegate::midiControllerDidReceiveUnknownControlMessage (juce::uint32 ts,
                                                                           const juce::MidiMessage& message)
{
    // Every raw byte in hex, status byte included, with one space between bytes.
    record (ts, "unknown " + juce::String::toHexString (message.getRawData(), message.getRawDataSize(), 1));
}

void RecordingMidiDelegate::midiControllerDidLoseControlMessage (juce::uint32 ts) { record (ts, "lost"); }
