/*
 * Implements the supervision, the requests and the handling of answers. timerCallback, run by the
 * 1 Hz timer or by the caller, compares the ports it wants with the ports the Midi link has open.
 * When they differ, or a port was lost, it reopens the link and sends the three opening requests.
 * Each request is composed by QuorvelCommand and leaves through the link's sendRequestSysex or
 * sendJsonSysex. Answers return through the Midi::Delegate callbacks, which update the Device
 * model, broadcast an action message or pass the answer to the delegate. closeLink is the only
 * place the link is closed, so each close resets snapshotListAsked and, when a link was open,
 * broadcasts NotSent.
 */
#include "DeviceController.h"

#include "device/JsonAsciiEscaper.h"
#include "device/QuorvelCommand.h"

#include <juce_hid/juce_hid.h>

namespace
{
// Every trace goes to JUCE's debug output through the logger.
void trace (const juce::String& text) { juce::Logger::outputDebugString (text); }

// An answer's or event's trace: its time stamp, then what arrived.
void traceReceived (juce::uint32 ts, const juce::String& what) { trace (juce::String (ts) + what); }

using Type = QuorvelCommand::Type;
using Object = QuorvelCommand::Object;
using Event = QuorvelCommand::Event;
} // namespace

// The controller owns the Midi link and keeps its own copy of the device model. Under byCaller no
// timer runs, and nothing happens until timerCallback is called.
DeviceController::DeviceController (Device deviceToUse, Supervision supervision)
    : midi (std::make_unique<Midi>()), device (deviceToUse)
{
    // Set before any open, so every answer from the link reaches this controller.
    midi->setDelegate (this);

    if (supervision == Supervision::everySecond)
        startTimerHz (1);
}

DeviceController::~DeviceController()
{
    // Stopping the timer first keeps any tick from running while the link is torn down on the next
    // line.
    stopTimer();
    // Destroys the link while the device and delegate still exist. Left to member order, midi is
    // declared first and would go last.
    midi = nullptr;
}

// Stored as given and checked for null before each use, so it may be cleared at any time.
void DeviceController::setDelegate (Delegate* newDelegate) { delegate = newDelegate; }

void DeviceController::close()
{
    JUCE_ASSERT_MESSAGE_THREAD
    closeLink();
}

void DeviceController::closeLink()
{
    // Read before the close, so it says whether this call closed a link that was actually open.
    const auto wasOpen = midi->getDevicePortsDescriptor().has_value();
    midi->close();
    // A new link must not ask again for the snapshot list after an overflow until something asks
    // for it on that link.
    snapshotListAsked = false;

    // An upload that has left on it waits for an answer that cannot come now.
    if (wasOpen)
        sendActionMessage (notSentMessage);
}

//==============================================================================
void DeviceController::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto wanted = getWantedPorts();

    // Ports unplugged and plugged in again between two ticks may come back
    // under the same identifiers, but the link's connections went with the old
    // ones: a link that lost a port is opened again whatever the identifiers.
    const auto linkLostPort = midi->hasLostDevicePort();

    // Traced on each tick that reports a lost port.
    if (linkLostPort)
        trace ("MIDI link: a device port went away");

    // Both sides are optional, so the cases work out as follows. If no ports are wanted while a
    // link is open, it closes. If no ports are wanted and none are open, nothing happens. If the
    // same ports are open and none was lost, nothing happens.
    if (wanted != midi->getDevicePortsDescriptor() || linkLostPort)
    {
        // Closed before any open, so a failed open leaves no link behind.
        closeLink();

        // When the open fails, the else branch runs: the link stays closed and the device is
        // reset, the same as when no ports are wanted.
        if (wanted.has_value() && midi->open (*wanted))
        {
            // Clears whatever the previous link left in the model before this link starts asking.
            device.reset();
            // The status stays Connecting until the device-info answer sets NormalMode.
            device.setConnectionStatus (Device::ConnectionStatus::Connecting);
            // This answer is what ends Connecting.
            requestInfo();
            requestMemoryInfo();
            requestPreset();
        }
        else
        {
            // With no link open, the model keeps nothing about a device.
            device.reset();
        }
    }

    // The properties stay as the step above left them: only the link goes.
    if (isBootloaderAvailable())
    {
        // Runs on every tick while the bootloader is on the bus. With no link open, wasOpen is
        // false and no NotSent goes out again.
        closeLink();
        // Set after the reopen step above, so it overrides a Connecting set earlier in the same
        // tick.
        device.setConnectionStatus (Device::ConnectionStatus::UpdateMode);
    }
    else if (device.getConnectionStatus() == Device::ConnectionStatus::UpdateMode)
    {
        // Only a status still in UpdateMode is cleared, so a Connecting status set earlier in the
        // same tick stays as it is.
        device.setConnectionStatus (Device::ConnectionStatus::Disconnected);
    }
}

// The order of choice is: the stored choice as it stands, then the stored choice with its
// identifiers refreshed, then discovery by name.
std::optional<Midi::DevicePortsDescriptor> DeviceController::getWantedPorts() const
{
    // Listed once a tick: while no port is open, each listing of the system's
    // ports sets up and tears down a sequencer client of its own.
    auto& ports = MidiPortAccess::get();
    // Both lists are read once and shared by the check, the refresh and the discovery.
    const auto inputs = ports.getAvailableInputs();
    const auto outputs = ports.getAvailableOutputs();

    // With nothing stored, the controller goes straight to discovery.
    if (const auto stored = device.getConnectionConfiguration())
    {
        // Ports that came back under new identifiers are taken for this tick
        // only; the stored choice is left as the user made it.
        auto descriptor = portsDescriptorFromConnectionConfiguration (*stored);

        // The refresh is tried only when the check fails. It rewrites the local descriptor, never
        // the stored configuration.
        if (Midi::checkDevicePortsAreAvailable (descriptor, inputs, outputs)
            || Midi::refreshIdentifiers (descriptor, inputs, outputs))
            return descriptor;
    }

    // Also reached when the stored ports cannot be found, so discovery stands in for the user's
    // choice on this tick.
    return Midi::discoverDevicePorts (inputs, outputs);
}

bool DeviceController::isBootloaderAvailable()
{
    // Looks for the bootloader by its USB vendor and product ids through HID.
    JUCE_ASSERT_MESSAGE_THREAD
    return hid::isDeviceAvailable (bootloaderVendorId, bootloaderProductId);
}

//==============================================================================
void DeviceController::requestInfo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    trace ("requested device info");
    // Every plain request is a FileRequest on one object, sent with sendRequestSysex.
    midi->sendRequestSysex (QuorvelCommand::composeMessage (Type::FileRequest, Object::QuorvelInfo));
}

void DeviceController::requestMemoryInfo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    trace ("requested memory info");
    midi->sendRequestSysex (QuorvelCommand::composeMessage (Type::FileRequest, Object::MemoryInfo));
}

void DeviceController::requestPreset()
{
    JUCE_ASSERT_MESSAGE_THREAD
    trace ("requested preset");
    midi->sendRequestSysex (QuorvelCommand::composeMessage (Type::FileRequest, Object::FilePreset));
}

void DeviceController::requestSnapshots()
{
    JUCE_ASSERT_MESSAGE_THREAD
    trace ("requested snapshots");
    // Set before the send, so an overflow asks again even when this answer never arrives.
    snapshotListAsked = true;
    midi->sendRequestSysex (QuorvelCommand::composeMessage (Type::FileRequest, Object::SnapshotList));
}

void DeviceController::switchToUpdateMode()
{
    JUCE_ASSERT_MESSAGE_THREAD
    trace ("requested switch to update mode");
    // Only sends the request. If the bootloader then appears, a later tick moves the status to
    // UpdateMode.
    midi->sendRequestSysex (QuorvelCommand::composeMessage (Type::SystemCall, Object::QuorvelInfo));
}

void DeviceController::sendPreset (juce::File file, std::shared_ptr<SysexWriter::Handle> upload)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Stopped (its job cancelled or ended) before its turn came.
    if (upload != nullptr && upload->isCancelled())
    {
        // Returns before anything is sent and without a NotSent broadcast.
        trace ("preset upload cancelled before it was sent");
        return;
    }

    trace ("requested preset upload");

    // The upload job waits for the controller's answer, which cannot come for
    // an upload that never reached it whole: tell the job instead. The link
    // calls back only while it exists, and this controller owns it.
    const auto onFinished = [this] (bool sentWhole)
    {
        // An upload that left whole waits for the controller's Ack or Nack, which come back
        // through the callbacks below.
        if (sentWhole)
            return;

        trace ("preset upload not sent whole");
        // Reaches the same listeners as the Ack and Nack broadcasts.
        sendActionMessage (notSentMessage);
    };

    // Every character outside ASCII as its JSON escape: on its way through the
    // system's MIDI path a byte of 0x80 or more would turn into a channel message.
    midi->sendJsonSysex (QuorvelCommand::composeMessage (Type::FileUpload, Object::FilePreset),
                         JsonAsciiEscaper::escape (file.loadFileAsString()),
                         onFinished,
                         std::move (upload));
}

void DeviceController::switchSnapshotBank (juce::uint8 bankNumber)
{
    JUCE_ASSERT_MESSAGE_THREAD
    trace ("requested snapshot bank switch");
    // Sent as an event. The model's current bank changes only when the controller reports a bank
    // change.
    midi->sendRequestSysex (QuorvelCommand::composeMessage (Type::Event, Event::SnapshotBankSwitch, bankNumber));
}

void DeviceController::updateSnapshot (juce::uint8 bankNumber, juce::uint8 slot, juce::String jsonText)
{
    JUCE_ASSERT_MESSAGE_THREAD
    trace ("requested snapshot update");
    // The bank and slot go in the header and the JSON text is the body. No completion callback or
    // upload handle is passed.
    midi->sendJsonSysex (QuorvelCommand::composeMessage (Type::Update, Object::SnapshotInfo, bankNumber, slot),
                         jsonText);
}

void DeviceController::removeSnapshot (juce::uint8 bankNumber, juce::uint8 slot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    trace ("requested snapshot removal");
    // The bank and slot say which snapshot to remove.
    midi->sendRequestSysex (QuorvelCommand::composeMessage (Type::Remove, Object::SnapshotInfo, bankNumber, slot));
}

void DeviceController::swapSnapshots (juce::uint8 sourceBankNumber,
                                      juce::uint8 sourceSlot,
                                      juce::uint8 destBankNumber,
                                      juce::uint8 destSlot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    trace ("requested snapshot swap");
    // The source pair comes before the destination pair.
    midi->sendRequestSysex (QuorvelCommand::composeMessage (Type::Swap,
                                                            Object::SnapshotInfo,
                                                            sourceBankNumber,
                                                            sourceSlot,
                                                            destBankNumber,
                                                            destSlot));
}

//==============================================================================
std::optional<Device::ConnectionConfiguration> DeviceController::getPreferredConnectionConfiguration() const
{
    return device.getConnectionConfiguration();
}

void DeviceController::setPreferredConnectionConfiguration (Device::ConnectionConfiguration config)
{
    // Read by getWantedPorts at the next tick.
    device.setConnectionConfiguration (config);
}

void DeviceController::clearPreferredConnectionConfiguration() { device.clearConnectionConfiguration(); }

std::optional<Device::ConnectionConfiguration> DeviceController::getActiveConnectionConfiguration() const
{
    // A descriptor exists only while the link is open.
    if (const auto open = midi->getDevicePortsDescriptor())
        return connectionConfigurationFromPortsDescriptor (*open);

    return std::nullopt;
}

void DeviceController::setSysexPacing (SysexWriter::Pacing pacing, SysexWriter::Clock clock)
{
    // The link uses the pacing from its next open on.
    midi->setSysexPacing (pacing, std::move (clock));
}

Device::ConnectionConfiguration
DeviceController::connectionConfigurationFromPortsDescriptor (Midi::DevicePortsDescriptor descriptor)
{
    Device::ConnectionConfiguration config;
    // The control pair is always set. Both monitor pairs are set too, so the optionals never come
    // out empty from here.
    config.control = { descriptor.controlInputPort, descriptor.controlOutputPort };
    config.monitor1 = { descriptor.monitor1InputPort, descriptor.monitor1OutputPort };
    config.monitor2 = { descriptor.monitor2InputPort, descriptor.monitor2OutputPort };
    return config;
}

Midi::DevicePortsDescriptor
DeviceController::portsDescriptorFromConnectionConfiguration (Device::ConnectionConfiguration config)
{
    // In a release build, a missing monitor falls back to a default-constructed PortDescriptor
    // instead of stopping.
    jassert (config.monitor1.has_value() && config.monitor2.has_value());
    const auto monitor1 = config.monitor1.value_or (Device::ConnectionConfiguration::PortDescriptor{});
    const auto monitor2 = config.monitor2.value_or (Device::ConnectionConfiguration::PortDescriptor{});

    Midi::DevicePortsDescriptor descriptor;
    descriptor.controlInputPort = config.control.inputPort;
    descriptor.controlOutputPort = config.control.outputPort;
    descriptor.monitor1InputPort = monitor1.inputPort;
    descriptor.monitor1OutputPort = monitor1.outputPort;
    descriptor.monitor2InputPort = monitor2.inputPort;
    descriptor.monitor2OutputPort = monitor2.outputPort;
    return descriptor;
}

//==============================================================================
void DeviceController::midiControllerDidReceiveAck (juce::uint32 ts)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received ACK");
    // The Ack and Nack broadcasts are what an upload job waits for.
    sendActionMessage (ackMessage);
}

void DeviceController::midiControllerDidReceiveNack (juce::uint32 ts)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received NACK");
    sendActionMessage (nackMessage);
}

void DeviceController::midiControllerDidReceivePresetChange (juce::uint32 ts)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received preset change");
    // A preset change can alter memory use, the preset and the snapshots, so all three are asked
    // for again. This also sets snapshotListAsked.
    requestMemoryInfo();
    requestPreset();
    requestSnapshots();
}

void DeviceController::midiControllerDidReceiveSnapshotChange (juce::uint32 ts)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received snapshot change");
    // Only the list is asked for again; the preset stays as it was.
    requestSnapshots();
}

void DeviceController::midiControllerDidReceiveSnapshotBankChange (juce::uint32 ts, int newBankNumber)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received snapshot bank change");
    // The bank the controller reports becomes the model's current bank.
    device.setCurrentSnapshotBank (newBankNumber);
}

void DeviceController::midiControllerDidReceivePreset (juce::uint32 ts, const juce::String& response)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received preset");
    // The model keeps only the preset name; the delegate receives the whole response.
    device.updateCurrentPresetNameFromResponse (response);

    if (delegate != nullptr)
        delegate->deviceControllerDidReceivePreset (ts, response);
}

void DeviceController::midiControllerDidReceiveSnapshotList (juce::uint32 ts, const juce::String& response)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received snapshot list");

    if (delegate != nullptr)
        delegate->deviceControllerDidReceiveSnapshotList (ts, response);
}

void DeviceController::midiControllerDidReceiveDeviceInfo (juce::uint32 ts, const juce::String& response)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received device info");
    device.updateDeviceInfoFromResponse (response);
    // Receiving the device info is what ends Connecting.
    device.setConnectionStatus (Device::ConnectionStatus::NormalMode);
}

void DeviceController::midiControllerDidReceiveMemoryInfo (juce::uint32 ts, const juce::String& response)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received memory info");
    device.updateMemoryInfoFromResponse (response);
}

// Not traced, only forwarded.
void DeviceController::midiControllerDidReceiveSystemCall (juce::uint32 ts, const juce::String& response)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (delegate != nullptr)
        delegate->deviceControllerDidReceiveSystemCall (ts, response);
}

void DeviceController::midiControllerDidReceiveNonControlMessage (juce::uint32 ts,
                                                                  const juce::String& source,
                                                                  const juce::MidiMessage& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (delegate != nullptr)
        delegate->deviceControllerDidReceiveNonControlMessage (ts, source, message);
}

// Traced only; nothing else happens with it.
void DeviceController::midiControllerDidReceiveUnknownControlMessage (juce::uint32 ts, const juce::MidiMessage& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " received unknown CTRL message: " + Midi::getMidiMessageDescription (message));
}

void DeviceController::midiControllerDidLoseControlMessage (juce::uint32 ts)
{
    JUCE_ASSERT_MESSAGE_THREAD
    traceReceived (ts, " lost CTRL messages on their way in");

    // The device info is asked for again only while the status still waits for it.
    if (device.getConnectionStatus() == Device::ConnectionStatus::Connecting)
        requestInfo();

    requestMemoryInfo();
    requestPreset();

    // The snapshot list is asked for only if it was requested since the link opened.
    if (snapshotListAsked)
        requestSnapshots();

    // Broadcast after the requests have gone out again.
    sendActionMessage (answerMayBeLostMessage);
}
