/*
 * Runs the simulated controller over in-memory MIDI ports against the real Midi class. It checks
 * end to end that requests reach the controller, that answers and events come back to the
 * recording delegate, and that plugging and unplugging decide whether the device is found. The
 * fixture adds foreign devices and plugs the controller before Midi discovers and opens the device
 * ports. Each test then sends frames, drains ports and posted messages, and reads the delegate's
 * recorded lines while switching the protocol's scripted answers. The last test drives
 * ControllerProtocol alone from a raw byte stream.
 */
#include "device/Midi.h"
#include "device/QuorvelCommand.h"
#include "doubles/InMemoryMidiPorts.h"
#include "sim/SimulatedController.h"
#include "support/PortDelivery.h"
#include "support/RecordingMidiDelegate.h"

#include <gtest/gtest.h>

namespace
{
using QC = QuorvelCommand;
using Protocol = ControllerProtocol;

class SimulatedControllerOnTheLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Foreign devices are added and the controller plugged before discovery, so discovery runs
        // with other ports present and the controller's ports available.
        SimulatedController::addForeignDevices (ports);
        controller.plug();
        midi = std::make_unique<Midi>();
        midi->setDelegate (&delegate);

        const auto found = Midi::discoverDevicePorts();
        ASSERT_TRUE (found.has_value());
        ASSERT_TRUE (midi->open (*found));
    }

    void TearDown() override
    {
        // Midi is released first, and one more drain then runs while the ports, controller and
        // delegate still exist.
        midi = nullptr;
        drain();
    }

    // An ASSERT inside a void helper only returns from the helper, so a failed drain marks the
    // test failed but the caller carries on.
    void drain() { ASSERT_TRUE (deliverAndRunPosted (ports)); }

    void request (QC::Object object) { midi->sendRequestSysex (QC::composeMessage (QC::Type::FileRequest, object)); }

    // The text of the one call received since the last take, less its prefix.
    juce::String takeOnly (const juce::String& prefix)
    {
        // Drains first so that every reply is recorded, then clears the calls so that each take
        // sees only what arrived since the previous one.
        drain();
        const auto lines = delegate.lines();
        delegate.calls.clear();

        // Anything other than exactly one line with the prefix comes back as "unexpected: " plus
        // all the lines, which fails the caller's comparison and shows what did arrive.
        if (lines.size() != 1 || ! lines[0].startsWith (prefix))
            return "unexpected: " + lines.joinIntoString (" / ");

        return lines[0].fromFirstOccurrenceOf (prefix, false, false);
    }

    // Declaration order matters here: ports is built before use and controller take it and is
    // destroyed after them, and midi, declared last, is destroyed first.
    InMemoryMidiPorts ports;
    const MidiPortAccess::ScopedUse use{ ports };
    SimulatedController controller{ ports };
    RecordingMidiDelegate delegate;
    std::unique_ptr<Midi> midi;
};
} // namespace

TEST_F (SimulatedControllerOnTheLink, AnswersADeviceInfoRequestEndToEnd)
{
    request (QC::Object::QuorvelInfo);
    const auto answer = juce::JSON::parse (takeOnly ("device info "));

    EXPECT_EQ (answer["serial"].toString(), "QO1-000042");
    EXPECT_EQ (answer["versionText"].toString(), "1.4.2");
    EXPECT_EQ (answer["hwRevision"].toString(), "C");

    // The controller keeps the received frame with its F0 and F7, whereas composeMessage produced
    // only the bytes between them.
    ASSERT_EQ (controller.protocol().getReceivedFrames().size(), 1u);
    EXPECT_EQ (controller.protocol().getReceivedFrames()[0],
               (Protocol::Bytes{ 0xF0, 0x00, 0x21, 0x45, 0x02, 0x7F, 0xF7 }));
    EXPECT_EQ (controller.protocol().countRequests (0x02, 0x7F), 1);
}

TEST_F (SimulatedControllerOnTheLink, AnswersEveryRequestAsScripted)
{
    struct Case
    {
        Protocol::Request request;
        QC::Object object;
        const char* prefix;
        const char* requiredKey; // of the valid answer
    };

    const Case cases[] = {
        { Protocol::Request::DeviceInfo, QC::Object::QuorvelInfo, "device info ", "serial" },
        { Protocol::Request::MemoryInfo, QC::Object::MemoryInfo, "memory info ", "freePercentage" },
        { Protocol::Request::Preset, QC::Object::FilePreset, "preset ", "name" },
        { Protocol::Request::SnapshotList, QC::Object::SnapshotList, "snapshot list ", "bankNumber" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix);
        const auto hasKey = [&] (const juce::var& json)
        {
            // Snapshot list answers are arrays, so the key is looked for in their first element;
            // any other answer is checked as it stands.
            const auto& object = json.isArray() && json.size() > 0 ? json[0] : json;
            return object.hasProperty (c.requiredKey);
        };

        controller.protocol().setAnswer (c.request, Protocol::Answer::Valid);
        request (c.object);
        EXPECT_TRUE (hasKey (juce::JSON::parse (takeOnly (c.prefix))));

        controller.protocol().setAnswer (c.request, Protocol::Answer::NotJson);
        request (c.object);
        juce::var parsed;
        EXPECT_TRUE (juce::JSON::parse (takeOnly (c.prefix), parsed).failed());

        controller.protocol().setAnswer (c.request, Protocol::Answer::MissingKeys);
        request (c.object);
        const auto text = takeOnly (c.prefix);
        EXPECT_TRUE (juce::JSON::parse (text, parsed).wasOk()) << text;
        EXPECT_FALSE (hasKey (parsed)) << text;

        // No answer at all: an event sent afterwards is the only thing that comes.
        controller.protocol().setAnswer (c.request, Protocol::Answer::Never);
        request (c.object);
        // The ack acts as a marker: had the request produced any reply, takeOnly would see two
        // lines instead of one.
        controller.protocol().sendAck();
        EXPECT_EQ (takeOnly ("ack"), "");
    }
}

TEST_F (SimulatedControllerOnTheLink, SendsEventsAndMonitorMessagesOnDemand)
{
    auto& protocol = controller.protocol();
    protocol.sendPresetChange();
    protocol.sendSnapshotChange();
    protocol.sendBankSwitch (7);
    protocol.sendSystemCall ("Caf\xc3\xa9 ready");
    protocol.sendAck();
    protocol.sendNack();
    // A frame with only four data bytes comes out as unknown, with its bytes in hex. The lone F0
    // produces no line at all.
    protocol.sendRawFrame ({ 0xF0, 0x00, 0x21, 0x45, 0x7E, 0xF7 });
    protocol.sendRawFrame ({ 0xF0 });
    // Note and controller messages reach the delegate as non-control lines.
    controller.sendNoteOn (1, 1, 60, 100);
    controller.sendController (2, 3, 74, 12);
    drain();

    EXPECT_EQ (delegate.lines().joinIntoString (" / "),
               "preset change / snapshot change / bank 7 / system call " + juce::String::fromUTF8 ("Caf\xc3\xa9 ready")
                   + " / ack / nack / unknown f0 00 21 45 7e f7 / non-control 1 Note On,1,C3   100 / "
                     "non-control 2 Controller,3,74    12");
}

TEST_F (SimulatedControllerOnTheLink, ActsOnSnapshotRequestsAndReportsTheChange)
{
    auto& protocol = controller.protocol();

    midi->sendRequestSysex (QC::composeMessage (QC::Type::Event, QC::Event::SnapshotBankSwitch, 5));
    // The bank switch is both acted on and reported: the delegate sees bank 5, and currentBank
    // becomes 5.
    EXPECT_EQ (takeOnly ("bank "), "5");
    EXPECT_EQ (protocol.currentBank, 5);

    midi->sendJsonSysex (QC::composeMessage (QC::Type::Update, QC::Object::SnapshotInfo, 2, 4),
                         "{\r\n  \"slot\": 4,\r\n  \"name\": \"Pad \\\"A\\\" \\u00e9\",\r\n  \"bankNumber\": 2,\r\n"
                         "  \"color\": \"529DEC\"\r\n}");
    // Update, swap and remove are each answered with a snapshot change event alone.
    EXPECT_EQ (takeOnly ("snapshot change"), "");

    // Swap takes two bank and slot pairs. The list afterwards shows the updated snapshot at bank 0
    // slot 0 and Verse at bank 2 slot 4.
    midi->sendRequestSysex (QC::composeMessage (QC::Type::Swap, QC::Object::SnapshotInfo, 0, 0, 2, 4));
    EXPECT_EQ (takeOnly ("snapshot change"), "");

    midi->sendRequestSysex (QC::composeMessage (QC::Type::Remove, QC::Object::SnapshotInfo, 0, 1));
    EXPECT_EQ (takeOnly ("snapshot change"), "");

    request (QC::Object::SnapshotList);
    const auto list = juce::JSON::parse (takeOnly ("snapshot list "));
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0]["name"].toString(), "Verse");
    EXPECT_EQ ((int) list[0]["bankNumber"], 2);
    EXPECT_EQ ((int) list[0]["slot"], 4);
    EXPECT_EQ (list[1]["name"].toString(), juce::String::fromUTF8 ("Pad \"A\" \xc3\xa9"));
    EXPECT_EQ (list[1]["color"].toString(), "529DEC");
    EXPECT_EQ ((int) list[1]["bankNumber"], 0);
    EXPECT_EQ ((int) list[1]["slot"], 0);
}

TEST_F (SimulatedControllerOnTheLink, AcceptsOrRefusesAPresetUploadAndTakesUpdateModeRequests)
{
    auto& protocol = controller.protocol();
    const auto header = QC::composeMessage (QC::Type::FileUpload, QC::Object::FilePreset);

    midi->sendJsonSysex (header, "{\"name\":\"Uploaded\"}");
    drain();
    // A good upload is answered with ack and then a preset change, in that order.
    EXPECT_EQ (delegate.lines().joinIntoString (" / "), "ack / preset change");
    delegate.calls.clear();

    request (QC::Object::FilePreset);
    // The stored preset comes back as the exact uploaded text.
    EXPECT_EQ (takeOnly ("preset "), "{\"name\":\"Uploaded\"}");

    // With the upload answer switched to Nack, the next upload is answered by a nack alone.
    protocol.setUploadAnswer (Protocol::UploadAnswer::Nack);
    midi->sendJsonSysex (header, "{}");
    EXPECT_EQ (takeOnly ("nack"), "");

    int calls = 0;
    protocol.onUpdateModeRequested = [&calls] { ++calls; };
    // A system call for the device-info object counts as an update-mode request: the flag is set
    // and the callback runs exactly once.
    midi->sendRequestSysex (QC::composeMessage (QC::Type::SystemCall, QC::Object::QuorvelInfo));
    EXPECT_TRUE (protocol.updateModeRequested);
    EXPECT_EQ (calls, 1);
}

TEST_F (SimulatedControllerOnTheLink, UnpluggedItIsNotFoundAndSaysNothing)
{
    controller.unplug();
    EXPECT_FALSE (Midi::discoverDevicePorts().has_value());
    // Unplugged, the controller is not discovered, and its described ports are not available
    // either.
    EXPECT_FALSE (Midi::checkDevicePortsAreAvailable (controller.getPortsDescriptor()));

    request (QC::Object::QuorvelInfo);
    controller.protocol().sendAck();
    controller.sendNoteOn (1, 1, 60, 100);
    drain();

    // Nothing crosses in either direction: the delegate records no calls, and the controller
    // records no frames, not even the request sent through Midi.
    EXPECT_TRUE (delegate.calls.empty());
    EXPECT_TRUE (controller.protocol().getReceivedFrames().empty());

    // Plugging back in makes discovery find the controller again.
    controller.plug();
    EXPECT_TRUE (Midi::discoverDevicePorts().has_value());
}

//==============================================================================
TEST (ControllerProtocol, TakesFramesFromARawByteStreamInAnyPieces)
{
    ControllerProtocol protocol;
    std::vector<ControllerProtocol::Bytes> sent;
    // Capturing sendFrame lets the protocol run without ports and exposes each answer for
    // inspection.
    protocol.sendFrame = [&sent] (const ControllerProtocol::Bytes& frame) { sent.push_back (frame); };

    // A memory-info request split in three, with a clock byte inside and a
    // note and a broken frame around it.
    const ControllerProtocol::Bytes stream{ 0x90, 0x3C, 0x64, 0xF0, 0x00, 0x21, 0xF0, 0x00,
                                            0x21, 0xF8, 0x45, 0x02, 0x7E, 0xF7, 0x80 };
    // The pieces are 90 3C 64 F0 00, then 21 F0 00 21 F8 45, then 02 7E F7 80. The first F0 00 21
    // is cut off by the second F0 and dropped, and the F8 clock byte inside the frame is skipped.
    // The note bytes outside any frame are ignored, which leaves one frame requesting 02 7E.
    protocol.receiveBytes (stream.data(), 5);
    protocol.receiveBytes (stream.data() + 5, 6);
    protocol.receiveBytes (stream.data() + 11, stream.size() - 11);

    ASSERT_EQ (protocol.getReceivedFrames().size(), 1u);
    EXPECT_EQ (protocol.countRequests (0x02, 0x7E), 1);
    ASSERT_EQ (sent.size(), 1u);

    // The answer is F0, header, upload byte 01, object 7E, the JSON text, then F7. The text
    // therefore runs from index 6 up to the last byte.
    const std::string answer (sent[0].begin() + 6, sent[0].end() - 1);
    EXPECT_EQ (ControllerProtocol::Bytes (sent[0].begin(), sent[0].begin() + 6),
               (ControllerProtocol::Bytes{ 0xF0, 0x00, 0x21, 0x45, 0x01, 0x7E }));
    EXPECT_EQ (answer, "{\"freePercentage\":63}");
    EXPECT_EQ (sent[0].back(), 0xF7);
}
