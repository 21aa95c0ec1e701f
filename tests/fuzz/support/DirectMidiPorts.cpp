/*
 * Each opened port enters itself in its owner's books when it is made and leaves them when it is
 * destroyed: an input joins the list that deliver() scans, and an output raises a count.
 * getNumOpenPorts() adds the two, and the owner's destructor asserts that none is left, so every
 * port has to go before its DirectMidiPorts. An identifier that is not in the fixed lists opens
 * nothing.
 */
#include "fuzz/support/DirectMidiPorts.h"

#include <algorithm>

class DirectMidiPorts::DirectInput : public MidiPortAccess::Input
{
public:
    DirectInput (DirectMidiPorts& ownerToUse, juce::MidiDeviceInfo infoToUse, InputCallback* callbackToUse)
        : owner (ownerToUse), info (std::move (infoToUse)), callback (callbackToUse)
    {
        // The owner keeps only this raw pointer, so the port has to be destroyed while its owner
        // still exists.
        owner.openInputs.push_back (this);
    }

    ~DirectInput() override
    {
        auto& open = owner.openInputs;
        // Erase-remove takes out exactly this port's entry and leaves the other open inputs in the
        // order they were opened.
        open.erase (std::remove (open.begin(), open.end(), this), open.end());
    }

    void start() override { started = true; }
    void stop() override { started = false; }
    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    DirectMidiPorts& owner;
    const juce::MidiDeviceInfo info;
    InputCallback* const callback;
    // Stays false until start() is called, so deliver() passes over an input that is open but not
    // started.
    bool started = false;
};

class DirectMidiPorts::DirectOutput : public MidiPortAccess::Output
{
public:
    DirectOutput (DirectMidiPorts& ownerToUse, juce::MidiDeviceInfo infoToUse)
        : owner (ownerToUse), info (std::move (infoToUse))
    {
        ++owner.numOpenOutputs;
    }

    ~DirectOutput() override { --owner.numOpenOutputs; }

    // Called on the message thread or on the SysEx writer's thread.
    bool sendSysex (const juce::uint8*, int numBytes) override
    {
        // Only bytesSent is atomic, because sends may come from the writer's thread; openInputs
        // and numOpenOutputs have no lock.
        owner.bytesSent += numBytes;
        // Every chunk is reported as accepted, so a writer on these ports never sees a refusal.
        return true;
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    DirectMidiPorts& owner;
    const juce::MidiDeviceInfo info;
};

//==============================================================================
DirectMidiPorts::DirectMidiPorts()
{
    inputs.add ({ "Quorvel Controller MIDI 1", monitor1Input });
    inputs.add ({ "Quorvel Controller MIDI 2", monitor2Input });
    inputs.add ({ "Quorvel Controller MIDI 3", controlInput });
    outputs.add ({ "Quorvel Controller MIDI 1", "out-1" });
    outputs.add ({ "Quorvel Controller MIDI 2", "out-2" });
    outputs.add ({ "Quorvel Controller MIDI 3", "out-ctrl" });
}

DirectMidiPorts::~DirectMidiPorts() { jassert (getNumOpenPorts() == 0); }

bool DirectMidiPorts::deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message)
{
    for (auto* input : openInputs)
    {
        // If two started inputs share an identifier, only the one opened first gets the message.
        if (input->info.identifier == inputIdentifier && input->started)
        {
            input->callback->handleIncomingMidiMessage (input, message);
            return true;
        }
    }

    return false;
}

int DirectMidiPorts::getNumOpenPorts() const { return (int) openInputs.size() + numOpenOutputs; }

juce::Array<juce::MidiDeviceInfo> DirectMidiPorts::getAvailableInputs() { return inputs; }
juce::Array<juce::MidiDeviceInfo> DirectMidiPorts::getAvailableOutputs() { return outputs; }

std::unique_ptr<MidiPortAccess::Input> DirectMidiPorts::openInput (const juce::String& identifier,
                                                                   InputCallback* callback)
{
    // Each call makes a new port, even for an identifier that is already open.
    for (const auto& info : inputs)
        if (info.identifier == identifier)
            return std::make_unique<DirectInput> (*this, info, callback);

    return nullptr;
}

std::unique_ptr<MidiPortAccess::Output> DirectMidiPorts::openOutput (const juce::String& identifier)
{
    for (const auto& info : outputs)
        if (info.identifier == identifier)
            return std::make_unique<DirectOutput> (*this, info);

    return nullptr;
}
