// Runs inside the test machine: the application's own ports on the ALSA
// sequencer (SequencerInputClient, AlsaMidiPortAccess) against the kernel's
// real sequencer, another client on it that sends by address as any program on
// the computer may, and the controller's USB MIDI device as a gadget.

#include "device/AlsaMidiPortAccess.h"
#include "device/SequencerInputClient.h"
#include "rig/ControllerGadget.h"
#include "rig/ControllerPorts.h"
#include "rig/ProcessCpuTime.h"
#include "rig/SequencerPeer.h"
#include "support/MessageLoop.h"
#include "support/StderrCapture.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>

namespace
{
using Mode = ControllerGadget::Mode;
using Bytes = std::vector<juce::uint8>;

juce::MidiDeviceInfo deviceOf (const SequencerPeer& peer, int index)
{
    return { "Sequencer Peer " + juce::String (index + 1), peer.getPort (index).toString() };
}

// A SysEx of `size` bytes, F0 and F7 included, of another maker (the
// non-commercial id 7D).
Bytes makeSysEx (size_t size, int seed)
{
    Bytes bytes{ 0xF0, 0x7D };

    while (bytes.size() + 1 < size)
        bytes.push_back ((juce::uint8) ((bytes.size() * 3 + (size_t) seed) % 128));

    bytes.push_back (0xF7);
    return bytes;
}

juce::MemoryBlock bytesOf (const juce::MidiMessage& m) { return { m.getRawData(), (size_t) m.getRawDataSize() }; }
juce::MemoryBlock bytesOf (const Bytes& b) { return { b.data(), b.size() }; }

// What the inputs hand on, from the client's input thread.
class InputRecorder : public MidiPortAccess::InputCallback
{
public:
    struct Message
    {
        MidiPortAccess::Input* source;
        juce::MidiMessage message;
    };

    void handleIncomingMidiMessage (MidiPortAccess::Input* source, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        messages.push_back ({ source, message });
    }

    void handleIncomingEventsLost (MidiPortAccess::Input* source) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++lost[source];
    }

    void handleInputPortGone (MidiPortAccess::Input* source) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++gone[source];
    }

    int countLost (MidiPortAccess::Input* source) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = lost.find (source);
        return found == lost.end() ? 0 : found->second;
    }

    int countGone (MidiPortAccess::Input* source) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = gone.find (source);
        return found == gone.end() ? 0 : found->second;
    }

    std::vector<Message> getMessages() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return messages;
    }

    std::vector<juce::MidiMessage> getMessagesFrom (MidiPortAccess::Input* source) const
    {
        std::vector<juce::MidiMessage> from;

        for (const auto& m : getMessages())
            if (m.source == source)
                from.push_back (m.message);

        return from;
    }

    bool waitForMessagesFrom (MidiPortAccess::Input* source, size_t count, int timeoutMilliseconds = 10000) const
    {
        return MessageLoop::runUntil ([&] { return getMessagesFrom (source).size() >= count; }, timeoutMilliseconds);
    }

private:
    mutable std::mutex lock;
    std::vector<Message> messages;
    std::map<MidiPortAccess::Input*, int> lost, gone;
};

// Two started inputs of one client of the application's, from two ports of a
// peer, and where the peer sends to reach each of them.
struct TwoInputs
{
    explicit TwoInputs (std::optional<size_t> readBufferBytes = {})
        : client (SequencerInputClient::create (readBufferBytes))
    {
        if (! peer.isOpen() || client == nullptr)
            return;

        first = client->openInput (deviceOf (peer, 0), &recorder);
        second = client->openInput (deviceOf (peer, 1), &recorder);

        if (first == nullptr || second == nullptr)
            return;

        first->start();
        second->start();

        if (const auto readers = peer.getReaders (peer.getPort (0)); readers.size() == 1)
            toFirst = readers[0];

        if (const auto readers = peer.getReaders (peer.getPort (1)); readers.size() == 1)
            toSecond = readers[0];
    }

    ~TwoInputs()
    {
        for (auto* input : { first.get(), second.get() })
            if (input != nullptr)
                input->stop();
    }

    ::testing::AssertionResult isReady() const
    {
        if (! peer.isOpen())
            return ::testing::AssertionFailure() << "no sequencer client of the rig's own";

        if (first == nullptr || second == nullptr)
            return ::testing::AssertionFailure() << "the inputs could not be opened";

        if (toFirst.port < 0 || toSecond.port < 0)
            return ::testing::AssertionFailure() << "each input should be connected from one port of the peer";

        return ::testing::AssertionSuccess();
    }

    SequencerPeer peer{ 2 };
    std::shared_ptr<SequencerInputClient> client;
    InputRecorder recorder;
    std::unique_ptr<MidiPortAccess::Input> first, second;
    SequencerPeer::Address toFirst, toSecond;
};
} // namespace

//==============================================================================
// Another client sends SysEx events straight to one of the client's ports,
// each as large as it likes: the sequencer keeps an event in the client's
// input pool, and takes none larger than the pool.
TEST (SequencerInput, EventsAsLargeAsTheInputPoolHoldsArriveWholeAndSoDoesWhatFollows)
{
    // The largest event the pool takes: one cell for the event, every other
    // one for its data.
    const auto largest = (size_t) (SequencerInputClient::inputPoolCells - 1) * sizeof (snd_seq_event_t);

    struct Case
    {
        const char* name;
        std::vector<size_t> events; // the SysEx cut into events of these sizes
    };

    const Case cases[] = { { "20 kB in one event", { 20000 } },
                           { "the largest event the pool takes", { largest } },
                           { "50 kB in two events, assembled as any SysEx", { 25000, 25000 } } };

    SequencerPeer peer;
    ASSERT_TRUE (peer.isOpen()) << "no sequencer client of the rig's own";
    auto client = SequencerInputClient::create();
    ASSERT_NE (client, nullptr);
    InputRecorder recorder;
    auto input = client->openInput (deviceOf (peer, 0), &recorder);
    ASSERT_NE (input, nullptr);
    input->start();

    // The client's port that reads the peer's port.
    const auto readers = peer.getReaders (peer.getPort (0));
    ASSERT_EQ (readers.size(), (size_t) 1);
    StderrCapture capture;
    size_t expected = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        size_t total = 0;

        for (const auto size : c.events)
            total += size;

        const auto sysEx = makeSysEx (total, (int) expected);
        size_t offset = 0;

        for (const auto size : c.events)
        {
            ASSERT_EQ (peer.sendSysex (readers[0], sysEx.data() + offset, size), 0);
            offset += size;
        }

        ASSERT_TRUE (recorder.waitForMessagesFrom (input.get(), ++expected)) << "the SysEx did not arrive; traces:\n"
                                                                             << capture.text();
        const auto received = recorder.getMessagesFrom (input.get());
        EXPECT_TRUE (bytesOf (received.back()) == bytesOf (sysEx))
            << received.back().getRawDataSize() << " bytes arrived of " << sysEx.size();

        // Sent once the pool has room again: the largest event fills it.
        ASSERT_EQ (peer.sendNoteOn (readers[0], 1, 60, 100), 0);
        ASSERT_TRUE (recorder.waitForMessagesFrom (input.get(), ++expected)) << "the note after it did not arrive";
        EXPECT_TRUE (recorder.getMessagesFrom (input.get()).back().isNoteOn());
    }

    EXPECT_FALSE (capture.text().contains ("MIDI in")) << capture.text();
    input->stop();
}

// Should an event still not fit in the read buffer (here, a client made with
// a buffer of alsa-lib's default size for a 20 kB event), the sequencer puts
// it back at every read and keeps reporting input. The input thread must not
// spin on it, and the client's other ports must go on.
TEST (SequencerInput, AnEventThatCannotBeReadIsDroppedOnceWithoutSpinningAndTheInputsGoOn)
{
    TwoInputs inputs (500 * sizeof (snd_seq_event_t));
    ASSERT_TRUE (inputs.isReady());
    auto& [peer, client, recorder, first, second, toFirst, toSecond] = inputs;

    const auto idle = ProcessCpuTime::during ([] { MessageLoop::run (3000); });
    StderrCapture capture;
    const auto tooLarge = makeSysEx (20000, 1);
    ASSERT_EQ (peer.sendSysex (toFirst, tooLarge.data(), tooLarge.size()), 0);

    const auto dropped = [&] { return capture.text().contains ("MIDI in: input that cannot be read"); };
    MessageLoop::runUntil (dropped, 10000);
    const auto afterwards = ProcessCpuTime::during ([] { MessageLoop::run (3000); });
    EXPECT_LT (afterwards, idle + 1.0) << "CPU seconds in 3 s: " << afterwards << " after the event, " << idle
                                       << " before it";
    ASSERT_TRUE (dropped()) << capture.text();
    const auto lines = capture.lines();
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [] (auto& l) { return l.contains ("cannot be read"); }), 1)
        << capture.text();

    // Both ports go on, the one that carried the event too.
    const auto small = makeSysEx (100, 2);
    ASSERT_EQ (peer.sendNoteOn (toSecond, 2, 64, 90, 1), 0);
    ASSERT_EQ (peer.sendSysex (toFirst, small.data(), small.size()), 0);
    ASSERT_TRUE (recorder.waitForMessagesFrom (second.get(), 1));
    ASSERT_TRUE (recorder.waitForMessagesFrom (first.get(), 1));
    EXPECT_TRUE (recorder.getMessagesFrom (second.get())[0].isNoteOn());
    EXPECT_EQ (recorder.getMessagesFrom (second.get()).size(), (size_t) 1);
    ASSERT_EQ (recorder.getMessagesFrom (first.get()).size(), (size_t) 1);
    EXPECT_TRUE (bytesOf (recorder.getMessagesFrom (first.get())[0]) == bytesOf (small));

    // What was dropped could have been anyone's.
    EXPECT_EQ (recorder.countLost (first.get()), 1);
    EXPECT_EQ (recorder.countLost (second.get()), 1);
}

// The sequencer takes no event larger than the client's input pool: it counts
// it as an overflow of the client's input, which then loses whatever else it
// held. Every input is told, and the inputs go on.
TEST (SequencerInput, AnEventLargerThanThePoolOverflowsTheInputEveryInputIsToldAndTheInputsGoOn)
{
    TwoInputs inputs;
    ASSERT_TRUE (inputs.isReady());
    auto& [peer, client, recorder, first, second, toFirst, toSecond] = inputs;

    StderrCapture capture;
    const auto tooLarge = makeSysEx ((size_t) SequencerInputClient::inputPoolCells * sizeof (snd_seq_event_t), 4);
    EXPECT_LT (peer.sendSysex (toFirst, tooLarge.data(), tooLarge.size()), 0) << "the sequencer took it";

    // The overflow is read with the next event.
    ASSERT_EQ (peer.sendNoteOn (toSecond, 3, 67, 80, 1), 0);
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return recorder.countLost (second.get()) > 0; }, 10000))
        << capture.text();
    EXPECT_EQ (recorder.countLost (first.get()), 1);
    EXPECT_EQ (recorder.countLost (second.get()), 1);
    EXPECT_TRUE (capture.text().contains ("MIDI in: input overflow")) << capture.text();

    const auto small = makeSysEx (100, 6);
    ASSERT_EQ (peer.sendSysex (toFirst, small.data(), small.size()), 0);
    ASSERT_EQ (peer.sendNoteOn (toSecond, 3, 69, 80, 1), 0);
    ASSERT_TRUE (recorder.waitForMessagesFrom (first.get(), 1));
    ASSERT_TRUE (recorder.waitForMessagesFrom (second.get(), 1));
    EXPECT_TRUE (bytesOf (recorder.getMessagesFrom (first.get()).back()) == bytesOf (small));
    EXPECT_EQ (recorder.getMessagesFrom (second.get()).back().getNoteNumber(), 69);
}

// An input is told once that its port went away, whichever of the
// sequencer's notices tells it (the port's end, its client's end, the end of
// the connection); inputs from other ports, and an input not started, are not
// told, and no notice arrives as a message.
TEST (SequencerInput, AnInputWhosePortGoesIsToldOnceAndNoOtherInputIs)
{
    struct Case
    {
        const char* name;
        std::function<void (SequencerPeer&)> makeGo;
        bool firstGoes, secondGoes;
    };

    const Case cases[] = { { "the first port removed", [] (SequencerPeer& p) { p.removePort (0); }, true, false },
                           { "the peer left the sequencer", [] (SequencerPeer& p) { p.close(); }, true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SequencerPeer peer (2), bystander;
        ASSERT_TRUE (peer.isOpen() && bystander.isOpen()) << "no sequencer client of the rig's own";
        auto client = SequencerInputClient::create();
        ASSERT_NE (client, nullptr);

        InputRecorder recorder;
        auto first = client->openInput (deviceOf (peer, 0), &recorder);
        auto second = client->openInput (deviceOf (peer, 1), &recorder);
        auto notStarted = client->openInput (deviceOf (peer, 0), &recorder);
        auto other = client->openInput ({ "Sequencer Peer 1", bystander.getPort().toString() }, &recorder);
        ASSERT_TRUE (first != nullptr && second != nullptr && notStarted != nullptr && other != nullptr);

        for (auto* input : { first.get(), second.get(), other.get() })
            input->start();

        const auto toOther = bystander.getReaders (bystander.getPort());
        ASSERT_EQ (toOther.size(), (size_t) 1);

        // Only the sequencer's own notices count: any client may send an event
        // of that type to a port by its address.
        ASSERT_EQ (peer.sendPortExit (toOther[0], bystander.getPort()), 0);

        c.makeGo (peer);
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return recorder.countGone (first.get()) > 0; }, 10000));

        // Read after every notice that the sequencer sent before it.
        ASSERT_EQ (bystander.sendNoteOn (toOther[0], 1, 72, 100), 0);
        ASSERT_TRUE (recorder.waitForMessagesFrom (other.get(), 1));

        EXPECT_EQ (recorder.countGone (first.get()), c.firstGoes ? 1 : 0);
        EXPECT_EQ (recorder.countGone (second.get()), c.secondGoes ? 1 : 0);
        EXPECT_EQ (recorder.countGone (notStarted.get()), 0);
        EXPECT_EQ (recorder.countGone (other.get()), 0);

        const auto messages = recorder.getMessages();
        ASSERT_EQ (messages.size(), (size_t) 1) << "a notice arrived as a message";
        EXPECT_TRUE (messages[0].message.isNoteOn());
    }
}

//==============================================================================
class SequencerPortsOnUsb : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gadget = std::make_unique<ControllerGadget>();
        gadget->onMidiBytes = [] (int port, const juce::uint8* data, size_t size)
        {
            const std::lock_guard<std::mutex> guard (lock);
            received[port].append (data, size);
        };
        ready = gadget->setUp();
    }

    static void TearDownTestSuite() { gadget.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (ready) << "the controller's gadgets could not be built";
        ASSERT_TRUE (gadget->switchTo (Mode::midi));
        ASSERT_TRUE (MessageLoop::runUntil (ControllerPorts::allListed, 15000))
            << "the framework does not list the controller's ports";
        takeReceived (0);
    }

    static juce::MemoryBlock takeReceived (int port)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (received[port], {});
    }

    static size_t receivedSize (int port)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return received[port].getSize();
    }

    static inline std::unique_ptr<ControllerGadget> gadget;
    static inline bool ready = false;
    static inline std::mutex lock;
    static inline juce::MemoryBlock received[ControllerGadget::numPorts];
};

// The output sends to the controller's port by its address: once that port is
// gone, a send is refused, and so it is when the controller came back under
// the same address, until the output is opened again.
TEST_F (SequencerPortsOnUsb, AnOutputFailsOnceTheDevicesPortIsGoneAndAfterItCameBackUntilOpenedAgain)
{
    AlsaMidiPortAccess ports;
    const auto device = ControllerPorts::find (ports.getAvailableOutputs(), ControllerPorts::name (0));
    ASSERT_TRUE (device.has_value());
    auto output = ports.openOutput (device->identifier);
    ASSERT_NE (output, nullptr);

    const auto sysEx = makeSysEx (200, 5);
    const auto sends = [&] (MidiPortAccess::Output& o) { return o.sendSysex (sysEx.data(), (int) sysEx.size()); };
    const auto arrives = [&] { return MessageLoop::runUntil ([&] { return receivedSize (0) >= sysEx.size(); }, 5000); };

    EXPECT_TRUE (sends (*output));
    EXPECT_TRUE (arrives());
    EXPECT_TRUE (takeReceived (0) == bytesOf (sysEx));

    ASSERT_TRUE (gadget->switchTo (Mode::unplugged));
    ASSERT_TRUE (MessageLoop::runUntil (ControllerPorts::noneListed, 10000));
    EXPECT_FALSE (sends (*output)) << "sent to a port that is gone";

    ASSERT_TRUE (gadget->switchTo (Mode::midi));
    ASSERT_TRUE (MessageLoop::runUntil (ControllerPorts::allListed, 15000));
    const auto back = ControllerPorts::find (ports.getAvailableOutputs(), ControllerPorts::name (0));
    ASSERT_TRUE (back.has_value());
    EXPECT_FALSE (sends (*output)) << "sent through a connection that went with the old port (" << device->identifier
                                   << ", back as " << back->identifier << ")";
    EXPECT_FALSE (arrives());

    auto reopened = ports.openOutput (back->identifier);
    ASSERT_NE (reopened, nullptr);
    EXPECT_TRUE (sends (*reopened));
    EXPECT_TRUE (arrives());
    EXPECT_TRUE (takeReceived (0) == bytesOf (sysEx));
}

// Unplugged, the controller's three ports go, and each of the application's
// inputs from them is told so once. Plugged in again (here under the same
// identifiers, as a quick replug brings it), nothing reaches the old inputs:
// their connections went with the old ports. New inputs get what it sends.
TEST_F (SequencerPortsOnUsb, UnpluggedTheInputsFromTheControllerAreToldTheirPortsAreGone)
{
    AlsaMidiPortAccess ports;
    InputRecorder recorder;
    std::unique_ptr<MidiPortAccess::Input> inputs[ControllerGadget::numPorts];
    juce::String identifiers[ControllerGadget::numPorts];

    for (int port = 0; port < ControllerGadget::numPorts; ++port)
    {
        const auto device = ControllerPorts::find (ports.getAvailableInputs(), ControllerPorts::name (port));
        ASSERT_TRUE (device.has_value());
        identifiers[port] = device->identifier;
        inputs[port] = ports.openInput (device->identifier, &recorder);
        ASSERT_NE (inputs[port], nullptr);
        inputs[port]->start();
    }

    ASSERT_TRUE (gadget->send (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    ASSERT_TRUE (recorder.waitForMessagesFrom (inputs[0].get(), 1));

    ASSERT_TRUE (gadget->switchTo (Mode::unplugged));
    EXPECT_TRUE (MessageLoop::runUntil (
        [&]
        {
            return std::all_of (std::begin (inputs),
                                std::end (inputs),
                                [&] (const auto& input) { return recorder.countGone (input.get()) > 0; });
        },
        10000));

    ASSERT_TRUE (gadget->switchTo (Mode::midi));
    ASSERT_TRUE (MessageLoop::runUntil (ControllerPorts::allListed, 15000));

    for (int port = 0; port < ControllerGadget::numPorts; ++port)
    {
        SCOPED_TRACE (ControllerPorts::name (port));
        EXPECT_EQ (recorder.countGone (inputs[port].get()), 1);
    }

    const auto back = ControllerPorts::find (ports.getAvailableInputs(), ControllerPorts::name (0));
    ASSERT_TRUE (back.has_value());
    auto reopened = ports.openInput (back->identifier, &recorder);
    ASSERT_NE (reopened, nullptr);
    reopened->start();
    ASSERT_TRUE (gadget->send (0, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100)));
    ASSERT_TRUE (recorder.waitForMessagesFrom (reopened.get(), 1));

    EXPECT_EQ (recorder.getMessages().size(), (size_t) 2) << "a notice arrived as a message, or an old input heard "
                                                             "the new port ("
                                                          << identifiers[0] << ", back as " << back->identifier << ")";
    EXPECT_EQ (recorder.countGone (reopened.get()), 0);
}
