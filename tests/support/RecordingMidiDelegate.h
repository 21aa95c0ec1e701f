#pragma once

#include "device/Midi.h"

#include <atomic>
#include <vector>

// A Midi::Delegate that writes down every call as one line: "ack", "nack",
// "preset change", "snapshot change", "bank <n>", "preset <text>",
// "snapshot list <text>", "device info <text>", "memory info <text>",
// "system call <text>", "non-control <source> <description>",
// "unknown <hex bytes>", "lost". Calls off the message thread are counted apart.
class RecordingMidiDelegate : public Midi::Delegate
{
public:
    ~RecordingMidiDelegate() override;

    struct Call
    {
        juce::String line;
        juce::uint32 ts;
    };

    std::vector<Call> calls;
    int callsOffMessageThread = 0;

    juce::StringArray lines() const;

    // Set while this delegate exists; a test can watch it after destroying it.
    std::atomic<bool>* aliveFlag = nullptr;

    void midiControllerDidReceiveAck (juce::uint32 ts) override;
    void midiControllerDidReceiveNack (juce::uint32 ts) override;
    void midiControllerDidReceivePresetChange (juce::uint32 ts) override;
    void midiControllerDidReceiveSnapshotChange (juce::uint32 ts) override;
    void midiControllerDidReceiveSnapshotBankChange (juce::uint32 ts, int newBankNumber) override;
    void midiControllerDidReceivePreset (juce::uint32 ts, const juce::String& response) override;
    void midiControllerDidReceiveSnapshotList (juce::uint32 ts, const juce::String& response) override;
    void midiControllerDidReceiveDeviceInfo (juce::uint32 ts, const juce::String& response) override;
    void midiControllerDidReceiveMemoryInfo (juce::uint32 ts, const juce::String& response) override;
    void midiControllerDidReceiveSystemCall (juce::uint32 ts, const juce::String& response) override;
    void midiControllerDidReceiveNonControlMessage (juce::uint32 ts,
                                                    const juce::String& source,
                                                    const juce::MidiMessage& message) override;
    void midiControllerDidReceiveUnknownControlMessage (juce::uint32 ts, const juce::MidiMessage& message) override;
    void midiControllerDidLoseControlMessage (juce::uint32 ts) override;

private:
    void record (juce::uint32 ts, const juce::String& line);
};
