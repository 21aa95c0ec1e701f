#pragma once

#include "device/Midi.h"
#include "model/Model.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

// Stands between the application and the controller. Once a second it picks
// the six MIDI ports to reach the controller on (the stored port configuration,
// else discovery by name), opens or closes the MIDI link accordingly, notices
// the controller's USB bootloader and keeps the device's connection status
// current. It sends every request, stores what the model keeps of the answers,
// broadcasts the controller's "Ack" and "Nack" as action messages and hands the
// rest to its delegate. A preset upload that cannot reach the controller whole
// (the control output is closed, closes before the upload has left, or refuses
// it) is broadcast as "NotSent", since no answer will come for it; so is every
// close of the link, since an upload that has left on it gets no answer any
// more. A link whose device port went away is opened again at the next tick,
// even when the ports are back under the same identifiers.
//
// When the system's input overflowed, any answer may be lost, whole: it asks
// again for what it has asked for since the link opened (the device info while
// the status still waits for it, the memory info, the preset, and the snapshot
// list once it has been asked for; all harmless to repeat), and broadcasts
// "AnswerMayBeLost" for an upload that waits for its answer. Requests are not
// tracked otherwise.
class DeviceController : public juce::ActionBroadcaster, private juce::Timer, private Midi::Delegate
{
public:
    // Receives, on the message thread, what the user interface shows.
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void deviceControllerDidReceivePreset (juce::uint32 ts, const juce::String& response) = 0;
        virtual void deviceControllerDidReceiveSnapshotList (juce::uint32 ts, const juce::String& response) = 0;
        virtual void deviceControllerDidReceiveSystemCall (juce::uint32 ts, const juce::String& response) = 0;
        virtual void deviceControllerDidReceiveNonControlMessage (juce::uint32 ts,
                                                                  const juce::String& source,
                                                                  const juce::MidiMessage& message) = 0;
    };

    // Who drives the supervision: the controller's own 1 Hz timer, or the
    // caller through timerCallback() (tests, tick by tick).
    enum class Supervision
    {
        everySecond,
        byCaller
    };

    // The action messages: the controller's answers to an upload, an upload
    // that did not leave whole or whose answer cannot come (the link closed),
    // and an answer that may have been lost on its way in.
    static constexpr const char* ackMessage = "Ack";
    static constexpr const char* nackMessage = "Nack";
    static constexpr const char* notSentMessage = "NotSent";
    static constexpr const char* answerMayBeLostMessage = "AnswerMayBeLost";

    // The controller's USB bootloader on the bus, for the firmware update too.
    static constexpr juce::uint16 bootloaderVendorId = 0x16C0;
    static constexpr juce::uint16 bootloaderProductId = 0x0478;

    explicit DeviceController (Device device, Supervision supervision = Supervision::everySecond);
    ~DeviceController() override;

    // Not owned; null means nobody listens.
    void setDelegate (Delegate* newDelegate);

    // Closes the six MIDI ports.
    void close();

    //==========================================================================
    void switchToUpdateMode();
    // `upload`, when given, follows the upload as it leaves and can stop it
    // (see Midi::sendJsonSysex); one already stopped sends nothing.
    void sendPreset (juce::File file, std::shared_ptr<SysexWriter::Handle> upload = {});
    void switchSnapshotBank (juce::uint8 bankNumber);
    void updateSnapshot (juce::uint8 bankNumber, juce::uint8 slot, juce::String jsonText);
    void removeSnapshot (juce::uint8 bankNumber, juce::uint8 slot);
    void swapSnapshots (juce::uint8 sourceBankNumber,
                        juce::uint8 sourceSlot,
                        juce::uint8 destBankNumber,
                        juce::uint8 destSlot);

    //==========================================================================
    // The user's port choice; empty means discovery by name. Changes take
    // effect at the next tick.
    std::optional<Device::ConnectionConfiguration> getPreferredConnectionConfiguration() const;
    void setPreferredConnectionConfiguration (Device::ConnectionConfiguration config);
    void clearPreferredConnectionConfiguration();

    // The ports the link has open; empty when none are.
    std::optional<Device::ConnectionConfiguration> getActiveConnectionConfiguration() const;

    // How the link cuts and paces what it sends, from its next open on (see
    // Midi::setSysexPacing).
    void setSysexPacing (SysexWriter::Pacing pacing, SysexWriter::Clock clock = {});

    // One round of the supervision.
    void timerCallback() override;

    // The six ports as the model keeps a port choice.
    static Device::ConnectionConfiguration
    connectionConfigurationFromPortsDescriptor (Midi::DevicePortsDescriptor descriptor);

private:
    static Midi::DevicePortsDescriptor
    portsDescriptorFromConnectionConfiguration (Device::ConnectionConfiguration config);

    std::optional<Midi::DevicePortsDescriptor> getWantedPorts() const;
    bool isBootloaderAvailable();

    // Closes the link, telling an upload that waits for its answer on it.
    void closeLink();

    void requestInfo();
    void requestMemoryInfo();
    void requestPreset();
    void requestSnapshots();

    //==========================================================================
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

    std::unique_ptr<Midi> midi;
    Device device;
    Delegate* delegate = nullptr;

    // Whether the snapshot list has been asked for since the link opened.
    bool snapshotListAsked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceController)
};
