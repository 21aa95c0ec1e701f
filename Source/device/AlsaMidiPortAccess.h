#pragma once

#include "device/MidiPortAccess.h"

// The system's MIDI ports, as the framework reports them (on Linux the ALSA
// sequencer: one device per subscribable port, identified by client and port
// number). With no sequencer the lists are empty and nothing opens. Inputs are
// the framework's; outputs write to the sequencer directly, so that a long
// SysEx can go out in chunks.
class AlsaMidiPortAccess : public MidiPortAccess
{
public:
    AlsaMidiPortAccess() = default;

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<Input> openInput (const juce::String& identifier, InputCallback* callback) override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;

private:
    JUCE_DECLARE_NON_COPYABLE (AlsaMidiPortAccess)
};
