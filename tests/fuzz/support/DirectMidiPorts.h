#pragma once

#include "device/MidiPortAccess.h"

#include <atomic>
#include <vector>

// The controller's six MIDI ports, named as the controller names them, for the
// fuzz targets: put them in place with MidiPortAccess::ScopedUse. A message is
// handed to an open, started input on the calling thread (the link only posts
// it to the message thread from there, as from a system input thread); what
// is sent on an output is counted and dropped.
class DirectMidiPorts : public MidiPortAccess
{
public:
    // Port identifiers: "in-1", "in-2", "in-ctrl" and "out-1", "out-2", "out-ctrl".
    static constexpr const char* monitor1Input = "in-1";
    static constexpr const char* monitor2Input = "in-2";
    static constexpr const char* controlInput = "in-ctrl";

    DirectMidiPorts();
    ~DirectMidiPorts() override;

    // False when no started input has that identifier.
    bool deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message);

    int getNumOpenPorts() const;
    juce::int64 getNumBytesSent() const { return bytesSent; }

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<Input> openInput (const juce::String& identifier, InputCallback* callback) override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;

private:
    class DirectInput;
    class DirectOutput;

    juce::Array<juce::MidiDeviceInfo> inputs, outputs;
    std::vector<DirectInput*> openInputs;
    int numOpenOutputs = 0;
    std::atomic<juce::int64> bytesSent{ 0 };

    JUCE_DECLARE_NON_COPYABLE (DirectMidiPorts)
};
