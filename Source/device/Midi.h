#pragma once

#include "device/MidiPortAccess.h"
#include "device/SysexWriter.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The link to the controller's six MIDI ports: finds them by name, opens and
// closes them, sends SysEx on the control output and hands every incoming
// message to its delegate on the message thread. Port index 0 is monitor pair
// 1, index 1 monitor pair 2, index 2 the control pair.
class Midi : public MidiPortAccess::InputCallback
{
public:
    // The six ports of one controller. Equal when the six identifiers are.
    struct DevicePortsDescriptor
    {
        juce::MidiDeviceInfo controlInputPort;
        juce::MidiDeviceInfo controlOutputPort;
        juce::MidiDeviceInfo monitor1InputPort;
        juce::MidiDeviceInfo monitor1OutputPort;
        juce::MidiDeviceInfo monitor2InputPort;
        juce::MidiDeviceInfo monitor2OutputPort;

        // One line of port names, for traces.
        juce::String toString() const;

        bool operator== (const DevicePortsDescriptor& other) const;
        bool operator!= (const DevicePortsDescriptor& other) const;
    };

    // Everything the link takes in, on the message thread. `ts` counts the
    // milliseconds since the link was created, taken at delivery.
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void midiControllerDidReceiveAck (juce::uint32 ts) = 0;
        virtual void midiControllerDidReceiveNack (juce::uint32 ts) = 0;
        virtual void midiControllerDidReceivePresetChange (juce::uint32 ts) = 0;
        virtual void midiControllerDidReceiveSnapshotChange (juce::uint32 ts) = 0;
        virtual void midiControllerDidReceiveSnapshotBankChange (juce::uint32 ts, int newBankNumber) = 0;
        virtual void midiControllerDidReceivePreset (juce::uint32 ts, const juce::String& response) = 0;
        virtual void midiControllerDidReceiveSnapshotList (juce::uint32 ts, const juce::String& response) = 0;
        virtual void midiControllerDidReceiveDeviceInfo (juce::uint32 ts, const juce::String& response) = 0;
        virtual void midiControllerDidReceiveMemoryInfo (juce::uint32 ts, const juce::String& response) = 0;
        virtual void midiControllerDidReceiveSystemCall (juce::uint32 ts, const juce::String& response) = 0;
        virtual void midiControllerDidReceiveNonControlMessage (juce::uint32 ts,
                                                                const juce::String& source,
                                                                const juce::MidiMessage& message) = 0;
        virtual void midiControllerDidReceiveUnknownControlMessage (juce::uint32 ts,
                                                                    const juce::MidiMessage& message) = 0;

        // Messages from the control input may have been lost on their way in,
        // whole ones among them (the system's input overflowed): whatever
        // answers they were never arrive. Once per overflow.
        virtual void midiControllerDidLoseControlMessage (juce::uint32 ts) = 0;
    };

private:
    // Shared with every posted message: the link bumps the generation whenever
    // what was posted before must no longer be delivered (close, a new delegate,
    // destruction). It outlives the link for as long as a message holds it.
    struct Liveness
    {
        explicit Liveness (std::function<juce::uint32()> counter) : millisecondCounter (std::move (counter)) {}

        std::atomic<juce::uint32> generation{ 0 };
        const std::function<juce::uint32()> millisecondCounter;
    };

public:
    // One incoming message on its way from an input thread to the message thread.
    class IncomingMessageCallback : public juce::CallbackMessage
    {
    public:
        IncomingMessageCallback (Delegate* newDelegate,
                                 juce::uint32 newTimestamp,
                                 const juce::MidiMessage& newMessage,
                                 const juce::String& newSource,
                                 bool newIsCtrl,
                                 std::shared_ptr<const Liveness> linkLiveness,
                                 juce::uint32 linkGeneration);

        void messageCallback() override;

        Delegate* const delegate;
        const juce::MidiMessage message;
        const juce::String source;
        const juce::uint32 timestamp;
        const bool isCtrl;

    private:
        const std::shared_ptr<const Liveness> liveness;
        const juce::uint32 generation;
    };

    Midi();

    // A link whose time stamps come from `millisecondCounter` instead of the
    // framework's millisecond counter.
    explicit Midi (std::function<juce::uint32()> millisecondCounter);

    ~Midi() override;

    // Set before any port is opened; messages posted for an earlier delegate
    // are not delivered.
    void setDelegate (Delegate* newDelegate);

    // Opens all six ports, or none.
    bool open (DevicePortsDescriptor descriptor);
    void close();

    // Send one SysEx (F0, the bytes, F7) on the control output; dropped when it
    // is not open. Everything sent on the control output leaves in the order
    // sent; a long message leaves in paced chunks (see SysexWriter) after the
    // call has returned, and close() drops what has not left yet.
    void sendRequestSysex (juce::Array<juce::uint8> data);

    // The header's bytes, then the text's UTF-8 bytes. `onFinished`, when
    // given, is called later on the message thread, unless the link is gone by
    // then: true once the whole message has left, false when it could not
    // (the control output was closed before it had, or refused a chunk).
    // `handle`, when given, follows the bytes as they leave and can stop them
    // (see SysexWriter::Handle); a message stopped through it is not finished.
    void sendJsonSysex (juce::Array<juce::uint8> header,
                        juce::String jsonText,
                        std::function<void (bool sentWhole)> onFinished = {},
                        std::shared_ptr<SysexWriter::Handle> handle = {});

    // How long messages are cut and paced on the control output, and the
    // clock they are paced by, from the next open on;
    // SysexWriter::Pacing::forUsbMidi() and the writer's own clock unless set.
    void setSysexPacing (SysexWriter::Pacing newPacing, SysexWriter::Clock newClock = {});

    // The six open ports; empty when the control input is not open.
    std::optional<DevicePortsDescriptor> getDevicePortsDescriptor() const;

    // True once one of the open inputs has reported its device port gone: the
    // link is dead even if ports come back under the same identifiers, and
    // only a new open() (or close()) ends that.
    bool hasLostDevicePort() const;

    // Called on an input's thread.
    void handleIncomingMidiMessage (MidiPortAccess::Input* source, const juce::MidiMessage& message) override;
    void handleIncomingEventsLost (MidiPortAccess::Input* source) override;
    void handleInputPortGone (MidiPortAccess::Input* source) override;

    //==========================================================================
    // The controller's port names: true for one of its inputs (outputs), with
    // the port number 0, 1 or 2 written to `portNumber`.
    static bool isQuorvelMidiIn (juce::String name, juce::uint8* portNumber);
    static bool isQuorvelMidiOut (juce::String name, juce::uint8* portNumber);

    // Port discovery and the checks of a stored choice, on the ports in use
    // (MidiPortAccess::get()) or on the given lists.
    static std::optional<DevicePortsDescriptor> discoverDevicePorts();
    static std::optional<DevicePortsDescriptor> discoverDevicePorts (const juce::Array<juce::MidiDeviceInfo>& inputs,
                                                                     const juce::Array<juce::MidiDeviceInfo>& outputs);
    static bool checkDevicePortsAreAvailable (const DevicePortsDescriptor& descriptor);
    static bool checkDevicePortsAreAvailable (const DevicePortsDescriptor& descriptor,
                                              const juce::Array<juce::MidiDeviceInfo>& inputs,
                                              const juce::Array<juce::MidiDeviceInfo>& outputs);
    static bool refreshIdentifiers (DevicePortsDescriptor& descriptor);
    static bool refreshIdentifiers (DevicePortsDescriptor& descriptor,
                                    const juce::Array<juce::MidiDeviceInfo>& inputs,
                                    const juce::Array<juce::MidiDeviceInfo>& outputs);

    // "kind,channel,data", as the MIDI monitor shows it.
    static juce::String getMidiMessageDescription (const juce::MidiMessage& m);

private:
    // An input port and the pointer that the input threads compare with: they
    // read only the pointer, which is set once the port is in place.
    struct InputSlot
    {
        std::unique_ptr<MidiPortAccess::Input> port;
        std::atomic<MidiPortAccess::Input*> published{ nullptr };
    };

    void postMessageToList (const juce::MidiMessage& message, const juce::String& source, bool isCtrl);

    static bool openMidiIn (juce::MidiDeviceInfo info, InputSlot* slot, MidiPortAccess::InputCallback* callback);
    static bool openMidiOut (juce::MidiDeviceInfo info, std::unique_ptr<MidiPortAccess::Output>* slot);

    // `message` is the whole SysEx, F0 to F7.
    void sendOnControlOutput (std::vector<juce::uint8> message,
                              std::function<void (bool)> onFinished,
                              std::shared_ptr<SysexWriter::Handle> handle = {});

    std::atomic<Delegate*> delegate{ nullptr };
    const std::shared_ptr<Liveness> liveness;
    const juce::uint32 tsStartUp;
    std::unique_ptr<MidiPortAccess::Output> midiOutput[3];
    InputSlot midiInput[3];

    // Set by an input thread when a port of the open link went away; cleared
    // by close() once its inputs are stopped.
    std::atomic<bool> devicePortLost{ false };

    // The control output's writer, while it is open.
    SysexWriter::Pacing sysexPacing = SysexWriter::Pacing::forUsbMidi();
    SysexWriter::Clock sysexClock;
    std::unique_ptr<SysexWriter> controlWriter;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Midi)
};
