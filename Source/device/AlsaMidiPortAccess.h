#pragma once

#include "device/MidiPortAccess.h"
#include "device/SequencerInputClient.h"

#include <memory>
#include <mutex>

// The system's MIDI ports, as the framework reports them (on Linux the ALSA
// sequencer: one device per subscribable port, identified by client and port
// number). With no sequencer the lists are empty and nothing opens. Inputs and
// outputs are the application's own on the sequencer: the inputs share one
// client that assembles SysEx port by port (SequencerInputClient), each output
// has a client of its own, so that a long SysEx can go out in chunks.
class AlsaMidiPortAccess : public MidiPortAccess
{
public:
    AlsaMidiPortAccess() = default;

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<Input> openInput (const juce::String& identifier, InputCallback* callback) override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;

private:
    // The inputs' client while one of them is open.
    std::mutex inputClientLock;
    std::weak_ptr<SequencerInputClient> inputClient;

    JUCE_DECLARE_NON_COPYABLE (AlsaMidiPortAccess)
};
