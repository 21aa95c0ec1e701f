#include "AlsaMidiPortAccess.h"

namespace
{
// A framework input that hands its messages on with itself as their source.
class SystemInput : public MidiPortAccess::Input, private juce::MidiInputCallback
{
public:
    explicit SystemInput (MidiPortAccess::InputCallback* callbackToUse) : callback (callbackToUse) {}

    // The framework waits for a delivery under way while it deletes its port,
    // so the port goes first, while this object can still take that delivery.
    ~SystemInput() override { input = nullptr; }

    bool open (const juce::String& identifier)
    {
        input = juce::MidiInput::openDevice (identifier, this);
        return input != nullptr;
    }

    void start() override { input->start(); }
    void stop() override { input->stop(); }
    juce::MidiDeviceInfo getDeviceInfo() const override { return input->getDeviceInfo(); }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        callback->handleIncomingMidiMessage (this, message);
    }

    MidiPortAccess::InputCallback* callback;
    std::unique_ptr<juce::MidiInput> input;
};

class SystemOutput : public MidiPortAccess::Output
{
public:
    explicit SystemOutput (std::unique_ptr<juce::MidiOutput> outputToUse) : output (std::move (outputToUse)) {}

    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
    juce::MidiDeviceInfo getDeviceInfo() const override { return output->getDeviceInfo(); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> AlsaMidiPortAccess::getAvailableInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> AlsaMidiPortAccess::getAvailableOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiPortAccess::Input> AlsaMidiPortAccess::openInput (const juce::String& identifier,
                                                                      InputCallback* callback)
{
    auto input = std::make_unique<SystemInput> (callback);

    if (!input->open (identifier))
        return nullptr;

    return input;
}

std::unique_ptr<MidiPortAccess::Output> AlsaMidiPortAccess::openOutput (const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemOutput> (std::move (output));

    return nullptr;
}
