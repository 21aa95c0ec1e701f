#include "SequencerInputClient.h"

#include <alsa/asoundlib.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace
{
void trace (const juce::String& text) { juce::Logger::outputDebugString (text); }

// The longest channel or system message a decoded event gives.
constexpr int longestShortMessage = 16;

// Wake-ups in a row with input reported and none read before the input is
// dropped: one may be chance, several are an event that will never be read.
constexpr int stuckRoundsBeforeDrop = 3;

// When dropping the input did not help either, the thread waits this long
// before it looks again, rather than spin.
constexpr int stuckPauseMilliseconds = 100;
} // namespace

//==============================================================================
class SequencerInputClient::Port : public MidiPortAccess::Input
{
public:
    Port (std::shared_ptr<SequencerInputClient> ownerToUse,
          juce::MidiDeviceInfo deviceToUse,
          MidiPortAccess::InputCallback* callbackToUse)
        : owner (std::move (ownerToUse)), device (std::move (deviceToUse)), callback (callbackToUse)
    {
    }

    ~Port() override
    {
        if (number >= 0)
            owner->close (*this);
    }

    void start() override { owner->start (*this); }
    void stop() override { owner->stop (*this); }
    juce::MidiDeviceInfo getDeviceInfo() const override { return device; }

    const std::shared_ptr<SequencerInputClient> owner; // the client lives while its ports do
    const juce::MidiDeviceInfo device;
    MidiPortAccess::InputCallback* const callback;
    int deviceClient = -1, devicePort = -1; // the device's port, connected from
    int number = -1;                        // the client's own port; under the client's lock
    bool started = false;                   // under the client's lock
    bool reportedGone = false;              // under the client's lock

    JUCE_DECLARE_NON_COPYABLE (Port)
};

//==============================================================================
std::shared_ptr<SequencerInputClient> SequencerInputClient::create (std::optional<size_t> readBufferBytes)
{
    std::shared_ptr<SequencerInputClient> client (new SequencerInputClient());
    return client->open (readBufferBytes) ? client : nullptr;
}

bool SequencerInputClient::open (std::optional<size_t> readBufferBytes)
{
    if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
    {
        sequencer = nullptr;
        return false;
    }

    snd_seq_set_client_name (sequencer, JUCE_APPLICATION_NAME_STRING);
    ownClient = snd_seq_client_id (sequencer);

    if (const auto error = snd_seq_set_client_pool_input (sequencer, (size_t) inputPoolCells); error < 0)
        trace ("MIDI in: the input pool stays at the sequencer's default: " + juce::String (snd_strerror (error)));

    // alsa-lib reads the client's input into a buffer of its own, 500 event
    // cells (about 14 kB) unless told otherwise, and the kernel hands over only
    // whole events: one that does not fit is put back at every read, the input
    // stays readable, and nothing behind it is ever read. The kernel keeps an
    // event in the input pool, a long one (a SysEx sent as a single event) in
    // one cell for the event and as many more as its data fill, and takes none
    // that needs more cells than the pool has; it hands an event over as the
    // event followed by its data padded to whole cells. A read buffer of as
    // many cells as the pool has holds the largest event that can arrive.
    // The pool is taken as the kernel made it, whatever was asked for above.
    auto poolCells = (size_t) inputPoolCells;
    snd_seq_client_pool_t* pool = nullptr;
    snd_seq_client_pool_alloca (&pool);

    if (snd_seq_get_client_pool (sequencer, pool) >= 0)
        poolCells = snd_seq_client_pool_get_input_pool (pool);

    const auto bufferBytes = readBufferBytes.value_or (
        juce::jmax (poolCells * sizeof (snd_seq_event_t), snd_seq_get_input_buffer_size (sequencer)));

    if (const auto error = snd_seq_set_input_buffer_size (sequencer, bufferBytes); error < 0)
        trace ("MIDI in: the read buffer stays at alsa-lib's default: " + juce::String (snd_strerror (error)));

    // A port of our own that only the sequencer's announcements reach: the
    // ports and clients that go. Without them, a port that goes is still
    // noticed by the end of its connection, which the sequencer reports to our
    // own port. (Connected once the pool is raised: raising it drops what the
    // client's input held.)
    announcePort =
        snd_seq_create_simple_port (sequencer, "Announcements", SND_SEQ_PORT_CAP_WRITE, SND_SEQ_PORT_TYPE_APPLICATION);

    if (announcePort < 0
        || snd_seq_connect_from (sequencer, announcePort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
        trace ("MIDI in: the sequencer's announcements cannot be followed");

    if (snd_midi_event_new (longestShortMessage, &decoder) < 0)
    {
        decoder = nullptr;
        return false;
    }

    // Every message with its status byte, as the link's recognition expects.
    snd_midi_event_no_status (decoder, 1);

    wakeUp = ::eventfd (0, EFD_CLOEXEC);

    if (wakeUp < 0)
        return false;

    thread = std::thread ([this] { run(); });
    return true;
}

SequencerInputClient::~SequencerInputClient()
{
    if (thread.joinable())
    {
        const juce::uint64 one = 1;
        [[maybe_unused]] const auto written = ::write (wakeUp, &one, sizeof (one));
        thread.join();
    }

    if (wakeUp >= 0)
        ::close (wakeUp);

    if (decoder != nullptr)
        snd_midi_event_free (decoder);

    if (sequencer != nullptr)
        snd_seq_close (sequencer); // removes whatever ports and subscriptions are left
}

std::unique_ptr<MidiPortAccess::Input> SequencerInputClient::openInput (const juce::MidiDeviceInfo& device,
                                                                        MidiPortAccess::InputCallback* callback)
{
    const auto client = device.identifier.upToFirstOccurrenceOf ("-", false, false);
    const auto port = device.identifier.fromFirstOccurrenceOf ("-", false, false);

    if (! client.containsOnly ("0123456789") || ! port.containsOnly ("0123456789") || client.isEmpty()
        || port.isEmpty())
        return nullptr;

    auto input = std::make_unique<Port> (shared_from_this(), device, callback);
    const std::lock_guard<std::mutex> guard (lock);

    // Writable by the connection only: a port that others may subscribe to would
    // be listed among the system's outputs under the device's name.
    const auto number = snd_seq_create_simple_port (sequencer,
                                                    device.name.toRawUTF8(),
                                                    SND_SEQ_PORT_CAP_WRITE,
                                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);

    if (number < 0)
        return nullptr;

    if (snd_seq_connect_from (sequencer, number, client.getIntValue(), port.getIntValue()) < 0)
    {
        snd_seq_delete_simple_port (sequencer, number);
        return nullptr;
    }

    input->deviceClient = client.getIntValue();
    input->devicePort = port.getIntValue();
    input->number = number;
    ports[number] = input.get();
    return input;
}

void SequencerInputClient::start (Port& port)
{
    const std::lock_guard<std::mutex> guard (lock);
    port.started = true;
}

void SequencerInputClient::stop (Port& port)
{
    const std::lock_guard<std::mutex> guard (lock);
    port.started = false;
}

void SequencerInputClient::close (Port& port)
{
    const std::lock_guard<std::mutex> guard (lock);
    ports.erase (port.number);
    assembler.forgetPort (port.number);
    snd_seq_delete_simple_port (sequencer, port.number); // and its connection
    port.number = -1;
}

//==============================================================================
void SequencerInputClient::run()
{
    std::vector<pollfd> fds;

    {
        const std::lock_guard<std::mutex> guard (lock);
        fds.resize ((size_t) snd_seq_poll_descriptors_count (sequencer, POLLIN));
        snd_seq_poll_descriptors (sequencer, fds.data(), (unsigned int) fds.size(), POLLIN);
    }

    fds.push_back ({ wakeUp, POLLIN, 0 });

    // Wake-ups in a row at which the sequencer reported input and none could be read.
    int stuckRounds = 0;

    for (;;)
    {
        if (::poll (fds.data(), (nfds_t) fds.size(), -1) < 0)
        {
            if (errno == EINTR)
                continue;

            trace ("MIDI in: cannot wait for input: " + juce::String (std::strerror (errno)));
            return;
        }

        if ((fds.back().revents & POLLIN) != 0)
            return;

        const auto round = readEvents();

        if (round.progress)
        {
            stuckRounds = 0;
            continue;
        }

        if (++stuckRounds < stuckRoundsBeforeDrop)
            continue;

        dropStuckInput (round.error, stuckRounds == stuckRoundsBeforeDrop);

        // Dropping did not help: look again only after a pause.
        if (stuckRounds > stuckRoundsBeforeDrop)
        {
            pollfd wait{ wakeUp, POLLIN, 0 };

            if (::poll (&wait, 1, stuckPauseMilliseconds) > 0)
                return;
        }
    }
}

SequencerInputClient::Round SequencerInputClient::readEvents()
{
    const std::lock_guard<std::mutex> guard (lock);
    Round round;

    for (;;)
    {
        snd_seq_event_t* event = nullptr;
        const auto result = snd_seq_event_input (sequencer, &event);

        if (result == -ENOSPC)
        {
            // The sequencer threw away what it could not keep, of any port.
            trace ("MIDI in: input overflow, events lost on " + describePorts());
            inputLostEvents();
            round.progress = true;
            continue;
        }

        if (result < 0 || event == nullptr)
        {
            round.error = result; // -EAGAIN: nothing more for now
            return round;
        }

        round.progress = true;
        handleEvent (*event);
    }
}

void SequencerInputClient::dropStuckInput (int error, bool traceIt)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (traceIt)
        trace ("MIDI in: input that cannot be read (" + juce::String (snd_strerror (error))
               + "), dropped what was waiting on " + describePorts());

    // Everything waiting in the kernel and in alsa-lib's buffer: no single
    // event can be taken out of the sequencer's queue.
    snd_seq_drop_input (sequencer);
    inputLostEvents();
}

void SequencerInputClient::inputLostEvents()
{
    // The SysEx in assembly on each port first: it is traced as it is dropped.
    assembler.inputDidOverflow();

    for (const auto& [number, port] : ports)
        if (port->started)
            port->callback->handleIncomingEventsLost (port);
}

juce::String SequencerInputClient::describePorts() const
{
    juce::StringArray names;

    for (const auto& entry : ports)
        names.add (entry.second->device.name);

    return names.joinIntoString (", ");
}

void SequencerInputClient::handleEvent (const snd_seq_event_t& event)
{
    // The sequencer's notices, on the announce port or on an input's own:
    // ports and clients that came or went, connections made or ended.
    if (event.type >= SND_SEQ_EVENT_CLIENT_START && event.type <= SND_SEQ_EVENT_PORT_UNSUBSCRIBED)
    {
        handleNotice (event);
        return;
    }

    if (ports.count (event.dest.port) == 0)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;

    if (event.type == SND_SEQ_EVENT_SYSEX)
    {
        assembler.addSysexPiece (event.dest.port,
                                 static_cast<const juce::uint8*> (event.data.ext.ptr),
                                 event.data.ext.len,
                                 now);
        return;
    }

    unsigned char bytes[longestShortMessage];
    const auto numBytes =
        snd_midi_event_decode (decoder, bytes, (long) sizeof (bytes), const_cast<snd_seq_event_t*> (&event));
    snd_midi_event_reset_decode (decoder);

    // Events that are no MIDI message (the sequencer's own notices) decode to nothing.
    if (numBytes > 0)
        assembler.addMessage (event.dest.port, bytes, (int) numBytes, now);
}

void SequencerInputClient::handleNotice (const snd_seq_event_t& event)
{
    // Any client may send an event of any type to a port by its address; only
    // the sequencer's own notices count.
    if (event.source.client != SND_SEQ_CLIENT_SYSTEM)
        return;

    switch (event.type)
    {
        case SND_SEQ_EVENT_PORT_EXIT:
        {
            const auto gone = event.data.addr;
            reportGone ([gone] (const Port& port)
                        { return port.deviceClient == gone.client && port.devicePort == gone.port; });
            break;
        }

        case SND_SEQ_EVENT_CLIENT_EXIT:
        {
            const auto gone = event.data.addr;
            reportGone ([gone] (const Port& port) { return port.deviceClient == gone.client; });
            break;
        }

        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
        {
            // A connection that ended: reported to the port at its end, and
            // announced when a client ended it.
            const auto connection = event.data.connect;

            if (connection.dest.client == ownClient)
                reportGone (
                    [connection] (const Port& port)
                    {
                        return port.number == connection.dest.port && port.deviceClient == connection.sender.client
                            && port.devicePort == connection.sender.port;
                    });
            break;
        }

        default: break;
    }
}

void SequencerInputClient::reportGone (const std::function<bool (const Port&)>& isGone)
{
    for (const auto& [number, port] : ports)
    {
        if (port->reportedGone || ! port->started || ! isGone (*port))
            continue;

        port->reportedGone = true;
        trace ("MIDI in " + port->device.name + ": the port went away");
        port->callback->handleInputPortGone (port);
    }
}

void SequencerInputClient::sysexAssemblerDidAssemble (int number, const juce::MidiMessage& message)
{
    const auto found = ports.find (number);

    if (found != ports.end() && found->second->started)
        found->second->callback->handleIncomingMidiMessage (found->second, message);
}

void SequencerInputClient::sysexAssemblerDidDrop (int number, SysexAssembler::DropReason reason, size_t bytesDropped)
{
    const auto found = ports.find (number);

    if (found == ports.end())
        return;

    // An overflow is reported to every input as it happens (inputLostEvents).
    trace (assembler.describeDrop (found->second->device.name, reason, bytesDropped));
}
