#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// Where the MIDI link meets the system's MIDI devices: lists the input and
// output ports and opens them by identifier. The application always runs on
// the system's ports (the ALSA sequencer, see AlsaMidiPortAccess); another
// implementation can be put in place for a scope with ScopedUse.
class MidiPortAccess
{
public:
    class Input;

    // Receives the messages of an open input, on that input's own thread. A
    // SysEx arrives only whole, as one message.
    class InputCallback
    {
    public:
        virtual ~InputCallback() = default;
        virtual void handleIncomingMidiMessage (Input* source, const juce::MidiMessage& message) = 0;

        // The system's input overflowed: events of `source` may be gone, whole
        // messages among them, and a SysEx under way on it is not handed on.
        virtual void handleIncomingEventsLost (Input* source) = 0;

        // The device's port behind `source` went away (unplugged), or its
        // connection to the application ended: nothing more arrives on this
        // input until it is opened again.
        virtual void handleInputPortGone (Input* source) = 0;
    };

    // An open input port. It delivers only between start() and stop(); once
    // stop() has returned, or the port is destroyed, no delivery is under way.
    class Input
    {
    public:
        virtual ~Input() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
        virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
    };

    // An open output port. Everything the application sends is SysEx.
    class Output
    {
    public:
        virtual ~Output() = default;

        // Puts the bytes on the port as they are, at once: one whole SysEx, or
        // one chunk of a long one (the first chunk starts with F0, the last
        // ends with F7, those between carry neither). False when the port
        // refused them.
        virtual bool sendSysex (const juce::uint8* bytes, int numBytes) = 0;

        virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
    };

    virtual ~MidiPortAccess() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    // Null when the port cannot be opened. A new input is not yet started.
    virtual std::unique_ptr<Input> openInput (const juce::String& identifier, InputCallback* callback) = 0;
    virtual std::unique_ptr<Output> openOutput (const juce::String& identifier) = 0;

    // The ports in use: those put in place by the innermost ScopedUse, else the
    // system's. Message thread only.
    static MidiPortAccess& get();

    // Puts `ports` in place for its lifetime; `ports` must outlive it.
    class ScopedUse
    {
    public:
        explicit ScopedUse (MidiPortAccess& ports);
        ~ScopedUse();

    private:
        MidiPortAccess* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedUse)
    };
};
