/*
 * Finds the controller's three MIDI port pairs by name, opens them, and carries traffic both ways.
 * Names are matched to the control, monitor 1 or monitor 2 role, and open fills the input and
 * output slots indexed by those roles. Outgoing SysEx is framed and queued on a SysexWriter bound
 * to the control output. Incoming messages arrive on the ports' threads and are posted to the
 * message thread as IncomingMessageCallback objects, which route them to the delegate. A shared
 * Liveness generation counter, raised by setDelegate, close and the destructor, makes every
 * callback posted before that point drop itself.
 */
#include "Midi.h"

#include "device/QuorvelCommand.h"

#include <cstring>
#include <map>
#include <set>

namespace
{
// These indices select slots in midiInput and midiOutput, and entries in the three-field tables
// built by discoverDevicePorts, which list monitor 1, monitor 2 and control in that order.
constexpr int monitor1Index = 0;
constexpr int monitor2Index = 1;
constexpr int controlIndex = 2;

// What remains of a port name once the controller's phrase is taken out, and
// which of the controller's pairs it names. `in` and `out` differ only in the
// patterns of the second and third pair.
bool matchesPortName (juce::String name,
                      juce::uint8* portNumber,
                      const char* thirdPairPattern,
                      const char* secondPairPattern)
{
    if (! name.matchesWildcard ("*quorvel controller*", true))
        return false;

    // Every occurrence of the phrase is removed, ignoring case. "Quorvel Controller MIDI 2" leaves
    // " MIDI 2", which names monitor 2, and a bare "Quorvel Controller" leaves nothing, which
    // names monitor 1.
    const juce::String phrase ("quorvel controller");

    for (auto index = name.indexOfIgnoreCase (phrase); index >= 0; index = name.indexOfIgnoreCase (phrase))
        name = name.replaceSection (index, phrase.length(), {});

    const auto matchesAny = [&name] (std::initializer_list<const char*> patterns)
    {
        for (const auto* pattern : patterns)
            if (name.matchesWildcard (pattern, true))
                return true;

        return false;
    };

    juce::uint8 number = 0;

    // Roles are tried in the order control, monitor 2, monitor 1, and the first pattern that fits
    // decides. A name that fits none is not the controller's.
    if (matchesAny ({ "*ctrl*", "*port 3*", thirdPairPattern, "*midi 3*" }))
        number = controlIndex;
    else if (matchesAny ({ "*port 2*", secondPairPattern, "*midi 2*" }))
        number = monitor2Index;
    else if (name.matchesWildcard ("*port 1*", true) || name.trim().isEmpty()
             || name.matchesWildcard ("*midi 1*", true))
        number = monitor1Index;
    else
        return false;

    *portNumber = number;
    return true;
}

// One direction of discovery: the recognised ports by role, or false when the
// number of hits is no whole number of controllers.
bool discoverDirection (const juce::Array<juce::MidiDeviceInfo>& devices,
                        bool (*isControllerPort) (juce::String, juce::uint8*),
                        juce::MidiDeviceInfo* const (&fields)[3])
{
    // Hits are counted across all roles, not per role. When several controllers are present, a
    // later port of the same role overwrites the field filled by an earlier one.
    juce::uint8 hits = 0;

    for (const auto& device : devices)
    {
        juce::uint8 portNumber = 0;

        if (isControllerPort (device.name, &portNumber))
        {
            *fields[portNumber] = device;
            ++hits;
        }
    }

    return hits != 0 && hits % 3 == 0;
}

std::map<juce::String, juce::String> identifiersByName (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    // Ports sharing a name keep the identifier of the last one listed.
    std::map<juce::String, juce::String> map;

    for (const auto& device : devices)
        map[device.name] = device.identifier;

    return map;
}

// The whole SysEx for the writer: F0, the header's bytes, the text's bytes, F7.
std::vector<juce::uint8> frame (const juce::Array<juce::uint8>& header, const char* text = nullptr, size_t textSize = 0)
{
    std::vector<juce::uint8> message;
    // The two extra bytes hold the F0 and F7 framing.
    message.reserve ((size_t) header.size() + textSize + 2);
    message.push_back (0xF0);
    message.insert (message.end(), header.begin(), header.end());

    // Without text, the message is the header alone between F0 and F7, as requests are sent.
    if (text != nullptr)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (text);
        message.insert (message.end(), bytes, bytes + textSize);
    }

    message.push_back (0xF7);
    return message;
}

juce::String toHex (const juce::MidiMessage& m)
{
    return juce::String::toHexString (m.getRawData(), m.getRawDataSize(), 1);
}

void deliverControlMessage (Midi::Delegate& delegate, juce::uint32 ts, const juce::MidiMessage& message)
{
    // On the control input, anything that is not SysEx is passed on as unknown. A SysEx that
    // QuorvelCommand classes as Dropped reaches the delegate not at all.
    if (! message.isSysEx())
    {
        delegate.midiControllerDidReceiveUnknownControlMessage (ts, message);
        return;
    }

    using Kind = QuorvelCommand::Kind;
    const auto recognised = QuorvelCommand::recogniseSysEx (message.getRawData(), message.getRawDataSize());

    switch (recognised.kind)
    {
        case Kind::Dropped: break;
        case Kind::Unknown: delegate.midiControllerDidReceiveUnknownControlMessage (ts, message); break;
        case Kind::Preset: delegate.midiControllerDidReceivePreset (ts, recognised.text); break;
        case Kind::SnapshotList: delegate.midiControllerDidReceiveSnapshotList (ts, recognised.text); break;
        case Kind::MemoryInfo: delegate.midiControllerDidReceiveMemoryInfo (ts, recognised.text); break;
        case Kind::DeviceInfo: delegate.midiControllerDidReceiveDeviceInfo (ts, recognised.text); break;
        case Kind::Ack: delegate.midiControllerDidReceiveAck (ts); break;
        case Kind::Nack: delegate.midiControllerDidReceiveNack (ts); break;
        case Kind::PresetChange: delegate.midiControllerDidReceivePresetChange (ts); break;
        case Kind::SnapshotChange: delegate.midiControllerDidReceiveSnapshotChange (ts); break;
        case Kind::SnapshotBankChange:
            delegate.midiControllerDidReceiveSnapshotBankChange (ts, recognised.bankNumber);
            break;
        case Kind::SystemCall: delegate.midiControllerDidReceiveSystemCall (ts, recognised.text); break;
    }
}
} // namespace

//==============================================================================
juce::String Midi::DevicePortsDescriptor::toString() const
{
    return "{ controlInputPort='" + controlInputPort.name + "' controlOutputPort='" + controlOutputPort.name
        + "' monitor1InputPort='" + monitor1InputPort.name + "' monitor1OutputPort='" + monitor1OutputPort.name
        + "' monitor2InputPort='" + monitor2InputPort.name + "' monitor2OutputPort='" + monitor2OutputPort.name + "' }";
}

bool Midi::DevicePortsDescriptor::operator== (const DevicePortsDescriptor& other) const
{
    // Equality compares identifiers only, so two descriptors with different port names but the
    // same identifiers are equal.
    return controlInputPort.identifier == other.controlInputPort.identifier
        && controlOutputPort.identifier == other.controlOutputPort.identifier
        && monitor1InputPort.identifier == other.monitor1InputPort.identifier
        && monitor1OutputPort.identifier == other.monitor1OutputPort.identifier
        && monitor2InputPort.identifier == other.monitor2InputPort.identifier
        && monitor2OutputPort.identifier == other.monitor2OutputPort.identifier;
}

bool Midi::DevicePortsDescriptor::operator!= (const DevicePortsDescriptor& other) const { return ! (*this == other); }

//==============================================================================
Midi::IncomingMessageCallback::IncomingMessageCallback (Delegate* newDelegate,
                                                        juce::uint32 newTimestamp,
                                                        const juce::MidiMessage& newMessage,
                                                        const juce::String& newSource,
                                                        bool newIsCtrl,
                                                        std::shared_ptr<const Liveness> linkLiveness,
                                                        juce::uint32 linkGeneration)
    : delegate (newDelegate)
    , message (newMessage)
    , source (newSource)
    , timestamp (newTimestamp)
    , isCtrl (newIsCtrl)
    , liveness (std::move (linkLiveness))
    , generation (linkGeneration)
{
}

void Midi::IncomingMessageCallback::messageCallback()
{
    // Posted before the link was closed, given another delegate or destroyed.
    if (liveness->generation.load() != generation)
        return;

    if (delegate == nullptr)
        return;

    // timestamp holds the Midi's start-up count here, so ts is milliseconds since construction,
    // taken when the message reaches the message thread rather than when it arrived.
    const juce::uint32 ts = liveness->millisecondCounter() - timestamp;

    if (! isCtrl)
        delegate->midiControllerDidReceiveNonControlMessage (ts, source, message);
    else
        deliverControlMessage (*delegate, ts, message);
}

//==============================================================================
Midi::Midi() : Midi ([] { return juce::Time::getMillisecondCounter(); }) {}

// The counter is injectable, and tsStartUp is read from it once at construction as the base of
// every delivered timestamp.
Midi::Midi (std::function<juce::uint32()> millisecondCounter)
    : liveness (std::make_shared<Liveness> (std::move (millisecondCounter))), tsStartUp (liveness->millisecondCounter())
{
}

// Published pointers are cleared before the ports are destroyed, so a late call from an input
// thread matches no slot. The final generation bump makes callbacks still queued drop themselves;
// they keep Liveness alive through their shared pointer.
Midi::~Midi()
{
    // Before the outputs: its thread may be sending on the control output.
    controlWriter = nullptr;

    for (auto& slot : midiInput)
        slot.published = nullptr;

    for (auto& slot : midiInput)
        slot.port = nullptr;

    for (auto& output : midiOutput)
        output = nullptr;

    ++liveness->generation;
}

void Midi::setDelegate (Delegate* newDelegate)
{
    // The delegate first, then the generation: an input thread that reads the
    // new generation reads the new delegate too.
    delegate = newDelegate;
    ++liveness->generation;
}

// Opening always starts from a closed state. Any port that fails closes everything again, so a
// false result leaves no port open.
bool Midi::open (DevicePortsDescriptor descriptor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    close();

    const std::pair<const juce::MidiDeviceInfo*, int> inputs[] = { { &descriptor.controlInputPort, controlIndex },
                                                                   { &descriptor.monitor1InputPort, monitor1Index },
                                                                   { &descriptor.monitor2InputPort, monitor2Index } };

    for (const auto& [info, index] : inputs)
    {
        if (! openMidiIn (*info, &midiInput[index], this))
        {
            juce::Logger::outputDebugString ("in = " + info->name + ": FAILED to connect");
            close();
            return false;
        }
    }

    const std::pair<const juce::MidiDeviceInfo*, int> outputs[] = { { &descriptor.controlOutputPort, controlIndex },
                                                                    { &descriptor.monitor1OutputPort, monitor1Index },
                                                                    { &descriptor.monitor2OutputPort, monitor2Index } };

    for (const auto& [info, index] : outputs)
    {
        if (! openMidiOut (*info, &midiOutput[index]))
        {
            juce::Logger::outputDebugString ("out = " + info->name + ": FAILED to connect");
            close();
            return false;
        }
    }

    // The writer uses the pacing and clock last given to setSysexPacing, so those must be set
    // before open to take effect on this connection.
    controlWriter = std::make_unique<SysexWriter> (*midiOutput[controlIndex], sysexPacing, sysexClock);

    juce::Logger::outputDebugString ("CONNECTED: " + descriptor.toString());
    return true;
}

void Midi::close()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Before the outputs: its thread may be sending on the control output.
    controlWriter = nullptr;

    for (int index = 0; index < 3; ++index)
    {
        midiOutput[index] = nullptr;

        auto& slot = midiInput[index];

        if (slot.port != nullptr)
        {
            // Clearing published before stop means messages that arrive while the port is stopping
            // are ignored by handleIncomingMidiMessage.
            slot.published = nullptr;
            slot.port->stop();
            slot.port = nullptr;
        }
    }

    // Once the inputs are stopped nothing more is posted; what is still queued
    // belongs to ports that are gone.
    ++liveness->generation;
    // The lost-port flag belongs to the ports just closed and starts clear for the next open.
    devicePortLost = false;
}

void Midi::sendRequestSysex (juce::Array<juce::uint8> data)
{
    JUCE_ASSERT_MESSAGE_THREAD
    sendOnControlOutput (frame (data), {});
}

void Midi::sendJsonSysex (juce::Array<juce::uint8> header,
                          juce::String jsonText,
                          std::function<void (bool sentWhole)> onFinished,
                          std::shared_ptr<SysexWriter::Handle> handle)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The bytes as the text holds them, counted as such (see JsonAsciiEscaper::escape).
    const auto* utf8 = jsonText.toRawUTF8();
    // strlen counts raw stored bytes, so the frame holds exactly what the text stores, up to its
    // first zero byte.
    sendOnControlOutput (frame (header, utf8, std::strlen (utf8)), std::move (onFinished), std::move (handle));
}

void Midi::setSysexPacing (SysexWriter::Pacing newPacing, SysexWriter::Clock newClock)
{
    sysexPacing = newPacing;
    sysexClock = std::move (newClock);
}

void Midi::sendOnControlOutput (std::vector<juce::uint8> message,
                                std::function<void (bool)> onFinished,
                                std::shared_ptr<SysexWriter::Handle> handle)
{
    SysexWriter::Completion completion;

    // The caller's callback is wrapped with a weak reference, so it never runs after this Midi has
    // been destroyed.
    if (onFinished)
        completion = [link = juce::WeakReference<Midi> (this), onFinished = std::move (onFinished)] (bool sentWhole)
        {
            if (link != nullptr)
                onFinished (sentWhole);
        };

    if (controlWriter == nullptr)
    {
        // When nothing is open, the failure is still reported, always asynchronously and never if
        // the handle was cancelled. The caller therefore sees the callback only after this call
        // returns.
        if (completion && (handle == nullptr || ! handle->isCancelled()))
            juce::MessageManager::callAsync ([completion = std::move (completion)] { completion (false); });

        return;
    }

    controlWriter->write (std::move (message), std::move (completion), std::move (handle));
}

std::optional<Midi::DevicePortsDescriptor> Midi::getDevicePortsDescriptor() const
{
    // The control input stands for the whole set, since open fills all six slots or leaves all
    // empty.
    if (midiInput[controlIndex].port == nullptr)
        return std::nullopt;

    DevicePortsDescriptor descriptor;
    descriptor.controlInputPort = midiInput[controlIndex].port->getDeviceInfo();
    descriptor.controlOutputPort = midiOutput[controlIndex]->getDeviceInfo();
    descriptor.monitor1InputPort = midiInput[monitor1Index].port->getDeviceInfo();
    descriptor.monitor1OutputPort = midiOutput[monitor1Index]->getDeviceInfo();
    descriptor.monitor2InputPort = midiInput[monitor2Index].port->getDeviceInfo();
    descriptor.monitor2OutputPort = midiOutput[monitor2Index]->getDeviceInfo();
    return descriptor;
}

void Midi::handleIncomingMidiMessage (MidiPortAccess::Input* source, const juce::MidiMessage& message)
{
    if (source == nullptr)
        return;

    // Called on input threads. The atomic published pointers are compared so that close and the
    // destructor, on the message thread, can retire a port safely while this runs.
    if (source == midiInput[monitor1Index].published.load())
        postMessageToList (message, "1", false);
    else if (source == midiInput[monitor2Index].published.load())
        postMessageToList (message, "2", false);
    else if (source == midiInput[controlIndex].published.load())
        postMessageToList (message, "CTRL", true);
}

bool Midi::hasLostDevicePort() const { return devicePortLost.load(); }

// A gone port sets the flag only if it is one of the three published inputs. The flag stays set
// until close.
void Midi::handleInputPortGone (MidiPortAccess::Input* source)
{
    if (source == nullptr)
        return;

    for (const auto& slot : midiInput)
        if (source == slot.published.load())
            devicePortLost = true;
}

void Midi::handleIncomingEventsLost (MidiPortAccess::Input* source)
{
    // An overflow is reported on every input; only the controller's answers
    // are asked for, and so can be asked for again: the control input's report
    // stands for the overflow, once.
    if (source == nullptr || source != midiInput[controlIndex].published.load())
        return;

    // Posted like a message, so it keeps its place among them; see setDelegate
    // for the order of these two reads.
    const auto generation = liveness->generation.load();
    // The lambda holds its own reference to Liveness, so it can run after the Midi is gone and
    // then drop itself on the generation check.
    juce::MessageManager::callAsync (
        [link = liveness, generation, receiver = delegate.load(), startUp = tsStartUp]
        {
            if (link->generation.load() == generation && receiver != nullptr)
                receiver->midiControllerDidLoseControlMessage (link->millisecondCounter() - startUp);
        });
}

void Midi::postMessageToList (const juce::MidiMessage& message, const juce::String& source, bool isCtrl)
{
    // The generation before the delegate: see setDelegate.
    const auto generation = liveness->generation.load();
    (new IncomingMessageCallback (delegate.load(), tsStartUp, message, source, isCtrl, liveness, generation))->post();
}

bool Midi::openMidiIn (juce::MidiDeviceInfo info, InputSlot* slot, MidiPortAccess::InputCallback* callback)
{
    auto input = MidiPortAccess::get().openInput (info.identifier, callback);

    if (input == nullptr)
        return false;

    slot->port = std::move (input);
    // published is set before start so the port's first messages already match this slot.
    slot->published = slot->port.get();
    slot->port->start();
    return true;
}

bool Midi::openMidiOut (juce::MidiDeviceInfo info, std::unique_ptr<MidiPortAccess::Output>* slot)
{
    auto output = MidiPortAccess::get().openOutput (info.identifier);

    if (output == nullptr)
        return false;

    *slot = std::move (output);
    return true;
}

//==============================================================================
bool Midi::isQuorvelMidiIn (juce::String name, juce::uint8* portNumber)
{
    // Inputs and outputs differ only in the extra patterns for the control and monitor 2 roles.
    return matchesPortName (name, portNumber, "*midiin3*", "*midiin2*");
}

bool Midi::isQuorvelMidiOut (juce::String name, juce::uint8* portNumber)
{
    return matchesPortName (name, portNumber, "*midiout3*", "*midiout2*");
}

std::optional<Midi::DevicePortsDescriptor> Midi::discoverDevicePorts()
{
    auto& ports = MidiPortAccess::get();
    const auto inputs = ports.getAvailableInputs();
    return discoverDevicePorts (inputs, ports.getAvailableOutputs());
}

std::optional<Midi::DevicePortsDescriptor> Midi::discoverDevicePorts (const juce::Array<juce::MidiDeviceInfo>& inputs,
                                                                      const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    DevicePortsDescriptor descriptor;

    juce::MidiDeviceInfo* const inputFields[3] = { &descriptor.monitor1InputPort,
                                                   &descriptor.monitor2InputPort,
                                                   &descriptor.controlInputPort };

    // Both directions must yield a whole number of controllers, or no descriptor is returned.
    if (! discoverDirection (inputs, &Midi::isQuorvelMidiIn, inputFields))
        return std::nullopt;

    juce::MidiDeviceInfo* const outputFields[3] = { &descriptor.monitor1OutputPort,
                                                    &descriptor.monitor2OutputPort,
                                                    &descriptor.controlOutputPort };

    if (! discoverDirection (outputs, &Midi::isQuorvelMidiOut, outputFields))
        return std::nullopt;

    return descriptor;
}

bool Midi::checkDevicePortsAreAvailable (const DevicePortsDescriptor& descriptor)
{
    auto& ports = MidiPortAccess::get();
    const auto inputs = ports.getAvailableInputs();
    return checkDevicePortsAreAvailable (descriptor, inputs, ports.getAvailableOutputs());
}

// Availability is judged by identifier alone, pooled across both directions, so port names are not
// consulted.
bool Midi::checkDevicePortsAreAvailable (const DevicePortsDescriptor& descriptor,
                                         const juce::Array<juce::MidiDeviceInfo>& inputs,
                                         const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    std::set<juce::String> identifiers;

    for (const auto* list : { &inputs, &outputs })
        for (const auto& device : *list)
            identifiers.insert (device.identifier);

    for (const auto* port : { &descriptor.controlInputPort,
                              &descriptor.controlOutputPort,
                              &descriptor.monitor1InputPort,
                              &descriptor.monitor1OutputPort,
                              &descriptor.monitor2InputPort,
                              &descriptor.monitor2OutputPort })
        if (identifiers.count (port->identifier) == 0)
            return false;

    return true;
}

bool Midi::refreshIdentifiers (DevicePortsDescriptor& descriptor)
{
    auto& ports = MidiPortAccess::get();
    const auto inputs = ports.getAvailableInputs();
    return refreshIdentifiers (descriptor, inputs, ports.getAvailableOutputs());
}

// Identifiers are looked up by each port's name. All six names are checked before any field is
// written, so a false result leaves the descriptor unchanged.
bool Midi::refreshIdentifiers (DevicePortsDescriptor& descriptor,
                               const juce::Array<juce::MidiDeviceInfo>& inputs,
                               const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    const auto inputIdentifiers = identifiersByName (inputs);
    const auto outputIdentifiers = identifiersByName (outputs);

    const std::pair<juce::MidiDeviceInfo*, const std::map<juce::String, juce::String>*> fields[] = {
        { &descriptor.controlInputPort, &inputIdentifiers },    { &descriptor.monitor1InputPort, &inputIdentifiers },
        { &descriptor.monitor2InputPort, &inputIdentifiers },   { &descriptor.controlOutputPort, &outputIdentifiers },
        { &descriptor.monitor1OutputPort, &outputIdentifiers }, { &descriptor.monitor2OutputPort, &outputIdentifiers }
    };

    for (const auto& [port, map] : fields)
        if (map->count (port->name) == 0)
            return false;

    for (const auto& [port, map] : fields)
        port->identifier = map->at (port->name);

    return true;
}

//==============================================================================
juce::String Midi::getMidiMessageDescription (const juce::MidiMessage& m)
{
    // For messages without a channel, such as SysEx, this is 0, which the SysEx and realtime cases
    // below leave out.
    const juce::String channel (m.getChannel());

    // Produces comma-separated text of kind, channel and detail. A note-on with velocity 0 fails
    // this test and is described below as Note Off, since that test counts it.
    if (m.isNoteOn (false))
        return "Note On," + channel + "," + juce::MidiMessage::getMidiNoteName (m.getNoteNumber(), true, true, 3)
            + "   " + juce::String ((int) m.getVelocity());

    if (m.isNoteOff (true))
        return "Note Off," + channel + "," + juce::MidiMessage::getMidiNoteName (m.getNoteNumber(), true, true, 3)
            + "   " + juce::String ((int) m.getVelocity());

    if (m.isProgramChange())
        return "Program Change," + channel + "," + juce::String (m.getProgramChangeNumber());

    if (m.isSysEx())
        return "SysEx,," + toHex (m);

    if (m.isMidiStart())
        return "Start,,";

    if (m.isMidiStop())
        return "Stop,,";

    // 0xF6 is the MIDI Tune Request status byte, which has no dedicated test of its own.
    if (m.getRawDataSize() > 0 && m.getRawData()[0] == 0xF6)
        return "Tune Request,,";

    if (m.isController())
        return "Controller," + channel + "," + juce::String (m.getControllerNumber()) + "    "
            + juce::String (m.getControllerValue());

    return "Unknown," + channel + "," + toHex (m);
}
