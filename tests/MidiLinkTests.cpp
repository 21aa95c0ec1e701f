/*
 * Drives a Midi link against InMemoryMidiPorts and a SimulatedController. The tests check how the
 * link opens and closes its six ports, how it frames outgoing SysEx on the control output, and how
 * it hands incoming messages to a RecordingMidiDelegate on the message thread. The fixture puts
 * the in-memory ports in use for its whole life, plugs the controller, and gives the link a clock
 * read from the atomic now. Incoming messages reach the delegate only when drain runs what was
 * posted, so a test can close, destroy or re-point the link between a message's arrival and its
 * delivery.
 */
#include "device/Midi.h"
#include "device/QuorvelCommand.h"
#include "doubles/InMemoryMidiPorts.h"
#include "sim/SimulatedController.h"
#include "support/Hex.h"
#include "support/MessageLoop.h"
#include "support/PortDelivery.h"
#include "support/RecordingMidiDelegate.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Bytes = std::vector<juce::uint8>;

juce::MidiMessage rawMessage (const Bytes& bytes) { return juce::MidiMessage (bytes.data(), (int) bytes.size()); }

class MidiLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimulatedController::addForeignDevices (ports);
        controller.plug();
        // The lambda reads now on each call, so a later store to now changes the stamp of messages
        // delivered after it.
        midi = std::make_unique<Midi> ([this] { return now.load(); });
        midi->setDelegate (&delegate);
    }

    void TearDown() override
    {
        // The link is destroyed before drain, so anything it posted earlier runs after it is gone;
        // that must neither reach the delegate nor crash.
        midi = nullptr;
        drain();
    }

    // Every injected message handed to the link, and every message the link
    // posted before now delivered (or dropped) on this thread.
    void drain() { ASSERT_TRUE (deliverAndRunPosted (ports)); }

    void injectControl (const Bytes& bytes) { ports.inject (controller.getControlIdentifier(), rawMessage (bytes)); }

    // Joins the hex of each frame sent on the control output with a bar between them, so one
    // string compares a whole exchange in order.
    juce::String sentOnControl()
    {
        juce::StringArray frames;

        for (const auto& m : ports.getSentMessages (controller.getControlIdentifier()))
            frames.add (hex (m));

        return frames.joinIntoString (" | ");
    }

    InMemoryMidiPorts ports;
    // Declared after ports and before the controller and the link, so the in-memory ports stay in
    // use until everything that opens them has been destroyed.
    const MidiPortAccess::ScopedUse use{ ports };
    SimulatedController controller{ ports };
    RecordingMidiDelegate delegate;
    // The clock starts at 1000 rather than zero; the counter-wrap test shows that stamps count
    // from the value read when a link is created.
    std::atomic<juce::uint32> now{ 1000 };
    std::unique_ptr<Midi> midi;
};
} // namespace

//==============================================================================
TEST_F (MidiLink, OpensTheSixPortsInputsFirstAndTracesTheConnection)
{
    StderrCapture capture;
    ports.clearLog();

    // The log shows each input opened and started before the next one is opened, and all three
    // inputs before any output, with the outputs opened in the same pair order as the inputs.
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    EXPECT_EQ (ports.getLog().joinIntoString (", "),
               "open in 24-2, start 24-2, open in 24-0, start 24-0, open in 24-1, start 24-1, "
               "open out 24-2, open out 24-0, open out 24-1");
    EXPECT_TRUE (capture.lines().contains (
        "CONNECTED: { controlInputPort='Quorvel Controller CTRL' controlOutputPort='Quorvel Controller CTRL' "
        "monitor1InputPort='Quorvel Controller MIDI 1' monitor1OutputPort='Quorvel Controller MIDI 1' "
        "monitor2InputPort='Quorvel Controller MIDI 2' monitor2OutputPort='Quorvel Controller MIDI 2' }"));

    // A successful open keeps the descriptor it was given, equal in its printed form and by ==.
    const auto open = midi->getDevicePortsDescriptor();
    ASSERT_TRUE (open.has_value());
    EXPECT_EQ (open->toString(), controller.getPortsDescriptor().toString());
    EXPECT_TRUE (*open == controller.getPortsDescriptor());
}

TEST_F (MidiLink, OpensAllOrNoneAndStopsAtTheFirstPortThatFails)
{
    struct Case
    {
        const char* what;
        bool input;
        int pair; // 0 monitor 1, 1 monitor 2, 2 control
        const char* trace;
        const char* opensBeforeFailing;
    };

    // opensBeforeFailing lists the ports that open successfully before the failing one; when the
    // control input fails, nothing precedes it.
    const Case cases[] = {
        { "control input", true, 2, "in = Quorvel Controller CTRL: FAILED to connect", "" },
        { "monitor 2 input",
          true,
          1,
          "in = Quorvel Controller MIDI 2: FAILED to connect",
          "open in 24-2, open in 24-0" },
        { "control output",
          false,
          2,
          "out = Quorvel Controller CTRL: FAILED to connect",
          "open in 24-2, open in 24-0, open in 24-1" },
        { "monitor 2 output",
          false,
          1,
          "out = Quorvel Controller MIDI 2: FAILED to connect",
          "open in 24-2, open in 24-0, open in 24-1, open out 24-2, open out 24-0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        InMemoryMidiPorts failing;
        const MidiPortAccess::ScopedUse useFailing (failing);
        SimulatedController other (failing);
        other.plug();

        // pair 2 is the control pair; 0 and 1 map to monitors 1 and 2 through getMonitorIdentifier
        // (pair + 1).
        const auto identifier = c.pair == 2 ? other.getControlIdentifier() : other.getMonitorIdentifier (c.pair + 1);

        if (c.input)
            failing.failToOpenInput (identifier);
        else
            failing.failToOpenOutput (identifier);

        // Default-constructed while useFailing is in scope, the link opens through the failing
        // ports, as their log below shows.
        Midi link;
        StderrCapture capture;

        EXPECT_FALSE (link.open (other.getPortsDescriptor()));
        EXPECT_TRUE (capture.lines().contains (c.trace));
        EXPECT_FALSE (capture.text().contains ("CONNECTED"));

        juce::StringArray opens;

        // Only successful opens are kept; the failing attempt is logged ending in FAILED and is
        // filtered out.
        for (const auto& line : failing.getLog())
            if (line.startsWith ("open") && ! line.endsWith ("FAILED"))
                opens.add (line);

        EXPECT_EQ (opens.joinIntoString (", "), c.opensBeforeFailing);
        // The first and last positions of FAILED are equal only if no second failing attempt is
        // logged, so the link gives up at the first failure.
        EXPECT_EQ (failing.getLog().joinIntoString ("\n").indexOf ("FAILED"),
                   failing.getLog().joinIntoString ("\n").lastIndexOf ("FAILED")); // nothing tried after it
        // All or none: every port opened before the failure is closed again, and no descriptor is
        // kept.
        EXPECT_EQ (failing.getNumOpenPorts(), 0);
        EXPECT_FALSE (link.getDevicePortsDescriptor().has_value());
    }
}

TEST_F (MidiLink, ClosesOutputThenInputPairByPairAndOpenClosesFirst)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));
    ports.clearLog();

    // Asked for the same ports again, the link lets go of them first.
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));
    const auto reopen = ports.getLog();
    ASSERT_GE (reopen.size(), 9);
    // Only the log up to the first reopen is compared: the link first closes pair by pair, closing
    // each output before it stops and closes the matching input, in a pair order different from
    // the opening order.
    EXPECT_EQ (reopen.joinIntoString (", ").upToFirstOccurrenceOf (", open", false, false),
               "close out 24-0, stop 24-0, close in 24-0, close out 24-1, stop 24-1, close in 24-1, "
               "close out 24-2, stop 24-2, close in 24-2");

    ports.clearLog();
    midi->close();
    EXPECT_EQ (ports.getLog().joinIntoString (", "),
               "close out 24-0, stop 24-0, close in 24-0, close out 24-1, stop 24-1, close in 24-1, "
               "close out 24-2, stop 24-2, close in 24-2");
    EXPECT_EQ (ports.getNumOpenPorts(), 0);
    EXPECT_FALSE (midi->getDevicePortsDescriptor().has_value());

    // A second close finds nothing open and touches no port.
    ports.clearLog();
    midi->close();
    EXPECT_TRUE (ports.getLog().isEmpty());
}

TEST_F (MidiLink, DestroyingTheLinkClosesItsPorts)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));
    // Destroying the link without calling close must still leave no port open.
    midi = nullptr;
    EXPECT_EQ (ports.getNumOpenPorts(), 0);
}

//==============================================================================
TEST_F (MidiLink, SendsOneFrameOnTheControlOutputByteForByte)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    struct Case
    {
        const char* what;
        std::function<void (Midi&)> send;
        const char* wire;
    };

    using QC = QuorvelCommand;
    // Sent with no text, this header gives the wire prefix f0 00 21 45 01 01 seen in the text
    // cases.
    const auto uploadHeader = QC::composeMessage (QC::Type::FileUpload, QC::Object::FilePreset);

    // Each frame on the wire is f0, the composed message, the text's bytes as held, then f7.
    // Argument bytes 0x80 and 0xF7 go out unaltered, and a String built from overlong UTF-8 with
    // an explicit length goes out with exactly those bytes.
    const Case cases[] = {
        { "device info request",
          [] (Midi& m) { m.sendRequestSysex (QC::composeMessage (QC::Type::FileRequest, QC::Object::QuorvelInfo)); },
          "f0 00 21 45 02 7f f7" },
        { "bank switch",
          [] (Midi& m) { m.sendRequestSysex (QC::composeMessage (QC::Type::Event, QC::Event::SnapshotBankSwitch, 3)); },
          "f0 00 21 45 7e 04 03 f7" },
        { "argument bytes of 0x80 and more",
          [] (Midi& m)
          { m.sendRequestSysex (QC::composeMessage (QC::Type::Remove, QC::Object::SnapshotInfo, 0x80, 0xF7)); },
          "f0 00 21 45 05 06 80 f7 f7" },
        { "text with a two-byte letter",
          [&] (Midi& m) { m.sendJsonSysex (uploadHeader, juce::String::fromUTF8 ("h\xc3\xa9!")); },
          "f0 00 21 45 01 01 68 c3 a9 21 f7" },
        { "text holding overlong forms, sent as it is held",
          [&] (Midi& m) { m.sendJsonSysex (uploadHeader, juce::String::fromUTF8 ("a\xc0\x80z\xc0\xaf!", 7)); },
          "f0 00 21 45 01 01 61 c0 80 7a c0 af 21 f7" },
        { "empty text", [&] (Midi& m) { m.sendJsonSysex (uploadHeader, {}); }, "f0 00 21 45 01 01 f7" },
        { "snapshot update with arguments and text",
          [] (Midi& m)
          { m.sendJsonSysex (QC::composeMessage (QC::Type::Update, QC::Object::SnapshotInfo, 2, 4), "{}"); },
          "f0 00 21 45 04 06 02 04 7b 7d f7" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ports.clearLog();
        c.send (*midi);
        EXPECT_EQ (sentOnControl(), c.wire);
    }

    for (const auto monitor : { 1, 2 })
        EXPECT_TRUE (ports.getSentMessages (controller.getMonitorIdentifier (monitor)).empty());
}

TEST_F (MidiLink, SendsNothingWhileClosed)
{
    // Sends are tried before any open and again after a close; none of them reaches the control
    // output or the controller.
    const auto request =
        QuorvelCommand::composeMessage (QuorvelCommand::Type::FileRequest, QuorvelCommand::Object::QuorvelInfo);
    midi->sendRequestSysex (request);
    midi->sendJsonSysex (request, "{}");

    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));
    midi->close();
    midi->sendRequestSysex (request);
    midi->sendJsonSysex (request, "{}");

    EXPECT_EQ (sentOnControl(), "");
    EXPECT_TRUE (controller.protocol().getReceivedFrames().empty());
}

TEST_F (MidiLink, ALongUploadReachesTheControllerWholeInChunksAndIsReportedSent)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));
    controller.protocol().setUploadAnswer (ControllerProtocol::UploadAnswer::Ack);

    const auto header =
        QuorvelCommand::composeMessage (QuorvelCommand::Type::FileUpload, QuorvelCommand::Object::FilePreset);
    // The frame is f0, a five-byte header, 6011 text bytes and f7, 6018 bytes in all, far more
    // than one 512-byte chunk.
    const auto text = "{\"name\":\"" + juce::String::repeatedString ("0123456789", 600) + "\"}";
    std::vector<bool> results;

    // The callback is expected once, with true, after the whole frame has left.
    midi->sendJsonSysex (header, text, [&results] (bool sentWhole) { results.push_back (sentWhole); });
    // A request made meanwhile follows the upload, never lands inside it.
    midi->sendRequestSysex (
        QuorvelCommand::composeMessage (QuorvelCommand::Type::FileRequest, QuorvelCommand::Object::QuorvelInfo));

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! results.empty(); }));
    EXPECT_EQ (results, std::vector<bool>{ true });
    // The request leaves on the writer's thread after the upload's completion is posted.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return controller.protocol().getReceivedFrames().size() >= 2; }));
    drain();

    // The expected frame is rebuilt by hand from the same header and the text's UTF-8 bytes.
    Bytes upload{ 0xF0 };
    upload.insert (upload.end(), header.begin(), header.end());
    const auto utf8 = text.toStdString();
    upload.insert (upload.end(), utf8.begin(), utf8.end());
    upload.push_back (0xF7);

    const auto chunks = ports.getSentChunks (controller.getControlIdentifier());
    // SysexWriter::split on the full frame size gives the number of chunks the upload should take;
    // the one extra chunk is the request frame.
    const auto numUploadChunks = SysexWriter::split ((int) upload.size(), 512).size();
    ASSERT_EQ (chunks.size(), numUploadChunks + 1);

    Bytes reassembled;

    for (size_t i = 0; i < numUploadChunks; ++i)
    {
        EXPECT_LE (chunks[i].size(), 512u);
        // Only the first chunk starts with f0 and only the last ends with f7, so no chunk is
        // framed as a message of its own.
        EXPECT_EQ (chunks[i].front() == 0xF0, i == 0) << "chunk " << i;
        EXPECT_EQ (chunks[i].back() == 0xF7, i == numUploadChunks - 1) << "chunk " << i;
        reassembled.insert (reassembled.end(), chunks[i].begin(), chunks[i].end());
    }

    EXPECT_EQ (reassembled, upload);
    // The final chunk is the whole info request, which shows it was not interleaved with the
    // upload.
    EXPECT_EQ (chunks.back(), (Bytes{ 0xF0, 0x00, 0x21, 0x45, 0x02, 0x7F, 0xF7 }));

    const auto frames = controller.protocol().getReceivedFrames();
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0], upload);
    // The controller rebuilt the text from the chunks, and its ack reached the delegate.
    EXPECT_EQ (controller.protocol().presetJson, utf8);
    EXPECT_TRUE (delegate.lines().contains ("ack"));
}

TEST_F (MidiLink, AnUploadThatCannotLeaveWholeIsReportedNotSent)
{
    // Slow enough that the upload is still under way when the link closes.
    midi->setSysexPacing ({ 512, 1024, 1000.0 });
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    const auto header =
        QuorvelCommand::composeMessage (QuorvelCommand::Type::FileUpload, QuorvelCommand::Object::FilePreset);
    std::vector<bool> results;
    const auto record = [&results] (bool sentWhole) { results.push_back (sentWhole); };

    StderrCapture capture;
    midi->sendJsonSysex (header, juce::String::repeatedString ("x", 4993), record); // 5000 bytes
    ASSERT_TRUE (
        MessageLoop::runUntil ([&] { return ports.getSentChunks (controller.getControlIdentifier()).size() >= 2; }));
    // The link is closed once at least two chunks have gone out, so the 5000-byte upload is cut
    // short.
    midi->close();

    // Nothing leaves once the link is closed, and a send while closed is not sent either.
    midi->sendJsonSysex (header, "{}", record);

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return results.size() >= 2; }));
    // Both callbacks report false: one for the interrupted upload and one for the send made while
    // closed.
    EXPECT_EQ (results, (std::vector<bool>{ false, false }));
    EXPECT_TRUE (capture.lines().contains ("SysEx of 5000 bytes not sent whole (1000 sent): the output was closed"))
        << capture.text();
    // No chunk leaves after the close, and the controller records no frame, because none arrived
    // complete.
    EXPECT_EQ (ports.getSentChunks (controller.getControlIdentifier()).size(), 2u);
    EXPECT_TRUE (controller.protocol().getReceivedFrames().empty());
}

TEST_F (MidiLink, NoSendIsReportedOnceTheLinkIsGone)
{
    midi->setSysexPacing ({ 512, 1024, 1000.0 });
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    int calls = 0;
    const auto header =
        QuorvelCommand::composeMessage (QuorvelCommand::Type::FileUpload, QuorvelCommand::Object::FilePreset);
    midi->sendJsonSysex (header, juce::String::repeatedString ("x", 4993), [&calls] (bool) { ++calls; });
    midi->sendJsonSysex (header, "{}", [&calls] (bool) { ++calls; });

    // The link is destroyed while the long upload is still pacing out and a second send waits
    // behind it; neither callback may run, even after drain runs whatever was already posted.
    midi = nullptr;
    drain();
    EXPECT_EQ (calls, 0);
}

//==============================================================================
TEST_F (MidiLink, DeliversEveryInputOnTheMessageThreadInOrderWithItsSource)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    // Messages from both monitor inputs and the control input are interleaved. The delegate must
    // see them in sending order, each monitor message with its monitor number, and a Note On with
    // velocity 0 described as Note Off.
    controller.sendNoteOn (1, 1, 60, 100);
    controller.sendController (2, 16, 7, 127);
    controller.protocol().sendAck();
    controller.sendNoteOn (2, 2, 64, 0);
    controller.protocol().sendBankSwitch (10);
    drain();

    EXPECT_EQ (delegate.lines().joinIntoString (" / "),
               "non-control 1 Note On,1,C3   100 / non-control 2 Controller,16,7    127 / ack / "
               "non-control 2 Note Off,2,E3   0 / bank 10");
    EXPECT_EQ (delegate.callsOffMessageThread, 0);
}

TEST_F (MidiLink, ALostControlSysExIsReportedInItsPlaceAndOnlyForTheControlInputWhileOpen)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    controller.protocol().sendAck();
    ports.injectEventsLost (controller.getMonitorIdentifier (1)); // the monitors' SysEx are nobody's answers
    ports.injectEventsLost (controller.getControlIdentifier());
    controller.protocol().sendNack();
    drain();

    EXPECT_EQ (delegate.lines().joinIntoString (" / "), "ack / lost / nack");
    EXPECT_EQ (delegate.callsOffMessageThread, 0);

    // Reported before the link closed: it belongs to ports that are gone.
    ports.injectEventsLost (controller.getControlIdentifier());
    // Waits until the port has handed the report to the link, so it is already posted when close
    // runs and must be dropped by the close.
    ASSERT_TRUE (ports.waitUntilDelivered());
    midi->close();
    drain();
    EXPECT_EQ (delegate.lines().joinIntoString (" / "), "ack / lost / nack");
}

TEST_F (MidiLink, AnOverflowIsReportedOnceForAllItsInputsAndWhatItThrewAwayNeverArrives)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    // Whole answers and monitor messages waiting to be read when the input overflows.
    ports.holdDelivery();
    controller.protocol().sendAck();
    controller.sendNoteOn (1, 1, 60, 100);
    controller.protocol().sendDataBytes ({ 0x00, 0x21, 0x45, 0x01, 0x7F, '{', '}' });
    // The overflow discards the ack, the note and the info answer held before it; a single lost
    // report stands for all of them, and the nack sent afterwards still arrives.
    ports.overflow();
    controller.protocol().sendNack();
    ports.releaseDelivery();
    drain();

    EXPECT_EQ (delegate.lines().joinIntoString (" / "), "lost / nack");
    EXPECT_EQ (delegate.callsOffMessageThread, 0);
}

TEST_F (MidiLink, AnInputWhosePortWentAwayMarksTheLinkUntilItIsClosedOrOpenedAgain)
{
    // An input the link never opened; a report about it must leave the link unmarked.
    struct StrangerInput : MidiPortAccess::Input
    {
        void start() override {}
        void stop() override {}
        juce::MidiDeviceInfo getDeviceInfo() const override { return {}; }
    } stranger;

    struct Case
    {
        const char* what;
        std::function<void()> report;
        bool lost;
    };

    // Only a gone input the link holds, control or monitor, marks the link; an unknown input or
    // nullptr does not.
    const Case cases[] = {
        { "the control input", [this] { ports.injectPortGone (controller.getControlIdentifier()); }, true },
        { "monitor input 2", [this] { ports.injectPortGone (controller.getMonitorIdentifier (2)); }, true },
        { "an input the link does not hold", [&] { midi->handleInputPortGone (&stranger); }, false },
        { "no input", [this] { midi->handleInputPortGone (nullptr); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));
        EXPECT_FALSE (midi->hasLostDevicePort());

        c.report();
        drain();
        EXPECT_EQ (midi->hasLostDevicePort(), c.lost);
        EXPECT_TRUE (midi->getDevicePortsDescriptor().has_value()); // it does not close itself

        // The same ports opened again: a link as good as new.
        ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));
        EXPECT_FALSE (midi->hasLostDevicePort());

        c.report();
        drain();
        // close clears the mark even after a second report on the reopened link.
        midi->close();
        EXPECT_FALSE (midi->hasLostDevicePort());
    }
}

TEST_F (MidiLink, HandsEachControlMessageToItsOperation)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    struct Case
    {
        Bytes frame;
        const char* call; // nullptr: no call at all
    };

    // Each frame is paired with the delegate call it should cause, as the recorder prints it. 0x85
    // gives bank 133 and 0x0B gives bank 11. A bank switch with no argument byte is unknown, yet a
    // frame without its f7 still decodes if its other bytes are complete. f0 f7 and a lone f0
    // cause no call, and non-SysEx bytes on the control input are reported as unknown.
    const Case cases[] = {
        { { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x01, 0xF7 }, "ack" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x00, 0xF7 }, "nack" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x02, 0xF7 }, "preset change" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x03, 0xF7 }, "snapshot change" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x04, 0x85, 0xF7 }, "bank 133" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x00, 'p', 0xF7 }, "preset p" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x05, '[', ']', 0xF7 }, "snapshot list []" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x7F, '{', '}', 0xF7 }, "device info {}" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x7E, '{', '}', 0xF7 }, "memory info {}" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x7F, 0x00, 'u', 'p', 0xF7 }, "system call up" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x7F, 0x01, 'u', 'p', 0xF7 }, "unknown f0 00 21 45 7f 01 75 70 f7" },
        { { 0xF0, 0x7D, 0x01, 0xF7 }, "unknown f0 7d 01 f7" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x04, 0xF7 }, "unknown f0 00 21 45 7e 04 f7" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x04 }, "unknown f0 00 21 45 7e 04" },
        { { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x04, 0x0B }, "bank 11" },
        { { 0xF0, 0xF7 }, nullptr },
        { { 0xF0 }, nullptr },
        { { 0x90, 0x3C, 0x64 }, "unknown 90 3c 64" },
        { { 0xF8 }, "unknown f8" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (hex (rawMessage (c.frame)));
        delegate.calls.clear();
        injectControl (c.frame);
        drain();

        EXPECT_EQ (delegate.lines().joinIntoString (" / "), c.call != nullptr ? c.call : "");
    }
}

TEST_F (MidiLink, TimeStampsCountFromTheLinksCreationToDeliveryAcrossTheCounterWrap)
{
    // Starts 4096 counts below the 32-bit wrap: 0xFFFFF000 + 5000 passes 2^32 and wraps to 904,
    // yet the expected stamp is 5000, the distance from the link's creation modulo 2^32.
    now = 0xFFFFF000u;
    // A separate link, created while now holds the value near the wrap, so its stamps count from
    // there and not from the fixture's 1000.
    Midi link ([this] { return now.load(); });
    link.setDelegate (&delegate);
    ASSERT_TRUE (link.open (controller.getPortsDescriptor()));

    controller.protocol().sendAck();
    ASSERT_TRUE (ports.waitUntilDelivered());

    // However long it waited in the queue, the stamp is taken at delivery.
    now = 0xFFFFF000u + 5000u;
    drain();

    controller.sendNoteOn (1, 1, 60, 1);
    ASSERT_TRUE (ports.waitUntilDelivered());
    now = 0xFFFFF000u + 5250u;
    drain();

    ASSERT_EQ (delegate.calls.size(), 2u);
    EXPECT_EQ (delegate.calls[0].ts, 5000u);
    EXPECT_EQ (delegate.calls[1].ts, 5250u);

    link.close();
}

//==============================================================================
TEST_F (MidiLink, MessagesQueuedBeforeCloseNeverReachTheDelegate)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    controller.protocol().sendDataBytes ({ 0x00, 0x21, 0x45, 0x01, 0x7F, '{', '}' });
    controller.sendNoteOn (1, 1, 60, 100);
    ASSERT_TRUE (ports.waitUntilDelivered()); // posted, not yet delivered

    // Closing drops both messages that were posted but not yet delivered, so drain delivers
    // nothing.
    midi->close();
    drain();
    EXPECT_TRUE (delegate.calls.empty());

    // Opened again, the link delivers what comes from then on.
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));
    controller.protocol().sendAck();
    drain();
    EXPECT_EQ (delegate.lines().joinIntoString (" / "), "ack");
}

TEST_F (MidiLink, MessagesQueuedBeforeTheLinkAndItsDelegateAreDestroyedAreDropped)
{
    std::atomic<bool> alive{ true };
    auto owned = std::make_unique<RecordingMidiDelegate>();
    // The delegate clears alive when destroyed, as the ASSERT below checks, which proves it is
    // gone before drain runs.
    owned->aliveFlag = &alive;
    midi->setDelegate (owned.get());
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    controller.protocol().sendDataBytes ({ 0x00, 0x21, 0x45, 0x01, 0x7F, '{', '}' });
    controller.sendNoteOn (2, 1, 60, 100);
    ASSERT_TRUE (ports.waitUntilDelivered());

    // The link goes first, then the delegate; the messages already posted stay queued across both.
    midi = nullptr;
    owned = nullptr;
    ASSERT_FALSE (alive);

    drain(); // a call into the destroyed delegate would be a use after free
}

TEST_F (MidiLink, MessagesPostedForAnEarlierDelegateDoNotReachIt)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    controller.protocol().sendAck();
    ASSERT_TRUE (ports.waitUntilDelivered());

    RecordingMidiDelegate next;
    // The ack was posted while the first delegate was set; after the switch it reaches neither
    // delegate, and only messages arriving later go to next.
    midi->setDelegate (&next);
    controller.protocol().sendNack();
    drain();

    EXPECT_TRUE (delegate.calls.empty());
    EXPECT_EQ (next.lines().joinIntoString (" / "), "nack");

    // With no delegate set, incoming messages are dropped, and next receives nothing more.
    midi->setDelegate (nullptr);
    controller.protocol().sendAck();
    drain();
    EXPECT_EQ (next.lines().joinIntoString (" / "), "nack");
}

TEST_F (MidiLink, IgnoresInputsItDoesNotHold)
{
    ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));

    struct StrangerInput : MidiPortAccess::Input
    {
        void start() override {}
        void stop() override {}
        juce::MidiDeviceInfo getDeviceInfo() const override { return {}; }
    } stranger;

    // A message said to come from an input the link did not open, or from no input, is dropped.
    midi->handleIncomingMidiMessage (&stranger, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1));
    midi->handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1));
    drain();

    EXPECT_TRUE (delegate.calls.empty());
}

TEST_F (MidiLink, TheControlInputDeliversSafelyWhileOpenFillsTheOtherSlots)
{
    std::atomic<bool> flooding{ true };
    // Another thread keeps sending acks while the link is opened and closed 50 times, so input
    // arrives while the link is filling and clearing its port slots; every line delivered must be
    // a whole ack.
    std::thread flood (
        [&]
        {
            while (flooding)
            {
                controller.protocol().sendAck();
                std::this_thread::yield();
            }
        });

    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE (midi->open (controller.getPortsDescriptor()));
        midi->close();
    }

    flooding = false;
    flood.join();
    drain();

    for (const auto& line : delegate.lines())
        EXPECT_EQ (line, "ack");
}

//==============================================================================
TEST (MidiMessageDescription, DescribesKindChannelAndData)
{
    struct Case
    {
        juce::MidiMessage message;
        const char* description;
    };

    // A description is kind, channel and data separated by commas. A kind without a name shows
    // Unknown with its channel and raw bytes in hex, and SysEx leaves the channel empty. Note 60
    // is named C3, and a Note On with velocity 0 reads as Note Off.
    const Case cases[] = {
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), "Note On,1,C3   100" },
        { juce::MidiMessage::noteOn (2, 64, (juce::uint8) 0), "Note Off,2,E3   0" },
        { juce::MidiMessage::noteOff (3, 61, (juce::uint8) 64), "Note Off,3,C#3   64" },
        { juce::MidiMessage::programChange (5, 42), "Program Change,5,42" },
        { juce::MidiMessage::controllerEvent (16, 7, 127), "Controller,16,7    127" },
        { juce::MidiMessage::midiStart(), "Start,," },
        { juce::MidiMessage::midiStop(), "Stop,," },
        { rawMessage ({ 0xF6 }), "Tune Request,," },
        { juce::MidiMessage::midiClock(), "Unknown,0,f8" },
        { juce::MidiMessage::pitchWheel (1, 0x2000), "Unknown,1,e0 00 40" },
        { rawMessage ({ 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x01, 0xF7 }), "SysEx,,f0 00 21 45 7e 01 f7" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_EQ (Midi::getMidiMessageDescription (c.message), c.description);
    }
}

TEST (MidiSystemPorts, WithoutASequencerNothingIsFoundOrOpenedAndNothingBreaks)
{
    // No ports put in place: the system's ports, which on a machine without
    // the named device offer nothing to open.
    Midi link;
    RecordingMidiDelegate recorder;
    link.setDelegate (&recorder);

    Midi::DevicePortsDescriptor descriptor;
    // Only the control input is filled in, and the expected trace shows it is the port that fails
    // to connect.
    descriptor.controlInputPort = { "Quorvel Controller CTRL", "999-99" };

    StderrCapture capture;
    EXPECT_FALSE (link.open (descriptor));
    EXPECT_TRUE (capture.lines().contains ("in = Quorvel Controller CTRL: FAILED to connect"));
    EXPECT_FALSE (link.getDevicePortsDescriptor().has_value());

    // Sending and closing on a link that never opened must complete without error.
    link.sendRequestSysex (
        QuorvelCommand::composeMessage (QuorvelCommand::Type::FileRequest, QuorvelCommand::Object::QuorvelInfo));
    link.close();
}
