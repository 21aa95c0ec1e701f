// The device controller against the simulated controller on in-memory MIDI
// ports and the USB bus double, its supervision driven tick by tick.

#include "device/DeviceController.h"
#include "device/JsonAsciiEscaper.h"
#include "doubles/InMemoryMidiPorts.h"
#include "doubles/UsbBus.h"
#include "sim/SimulatedController.h"
#include "support/Hex.h"
#include "support/JucePrinters.h"
#include "support/MessageLoop.h"
#include "support/PortDelivery.h"
#include "support/Traces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace
{
using Status = Device::ConnectionStatus;
using Request = ControllerProtocol::Request;
using Answer = ControllerProtocol::Answer;

// A trace without the time stamp that the answer and event traces begin with.
juce::String withoutTimeStamp (const juce::String& line)
{
    // Replaces a leading run of digits followed by a space with "#". For example, "12345 received
    // ACK" becomes "# received ACK". "requested memory info" has no leading digits and stays as it
    // is, and "12x" stays too because no space follows the digits.
    const auto digits = line.initialSectionContainingOnly ("0123456789");
    return digits.isNotEmpty() && line.substring (digits.length()).startsWith (" ")
        ? "#" + line.substring (digits.length())
        : line;
}

// The application's traces from the capture, with time stamps masked, so lines can be compared
// exactly.
juce::StringArray tracesWithoutTimeStamps (StderrCapture& capture)
{
    juce::StringArray result;
    for (const auto& line : applicationTraces (capture))
        result.add (withoutTimeStamp (line));
    return result;
}

// Writes one line per delegate callback. The message-id argument is ignored, so only the kind and
// the payload are checked.
struct RecordingDelegate : DeviceController::Delegate
{
    void deviceControllerDidReceivePreset (juce::uint32, const juce::String& response) override
    {
        calls.add ("preset " + response);
    }

    void deviceControllerDidReceiveSnapshotList (juce::uint32, const juce::String& response) override
    {
        calls.add ("snapshot list " + response);
    }

    void deviceControllerDidReceiveSystemCall (juce::uint32, const juce::String& response) override
    {
        calls.add ("system call " + response);
    }

    void deviceControllerDidReceiveNonControlMessage (juce::uint32,
                                                      const juce::String& source,
                                                      const juce::MidiMessage& message) override
    {
        // The source label and the raw message bytes in hex, for example "monitor 2 90 3c 64" for
        // the note-on sent in the events test.
        calls.add ("monitor " + source + " " + hex (message));
    }

    juce::StringArray calls;
};

// Collects the controller's broadcast strings, such as "Ack", "Nack", "NotSent" and
// "AnswerMayBeLost", in the order they arrive.
struct RecordingListener : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// The ports in use, counting how often each direction is listed.
struct ListingCounter : MidiPortAccess
{
    // Passes every call through to the wrapped ports and only counts listings, so the open ports
    // stay the same as without the counter.
    explicit ListingCounter (MidiPortAccess& portsToList) : ports (portsToList) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override
    {
        ++inputListings;
        return ports.getAvailableInputs();
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override
    {
        ++outputListings;
        return ports.getAvailableOutputs();
    }

    std::unique_ptr<Input> openInput (const juce::String& identifier, InputCallback* callback) override
    {
        return ports.openInput (identifier, callback);
    }

    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
        return ports.openOutput (identifier);
    }

    MidiPortAccess& ports;
    int inputListings = 0;
    int outputListings = 0;
};

class DeviceControllerTest : public ::testing::Test
{
protected:
    // Each test starts with an empty USB bus and foreign devices among the MIDI ports, so
    // discovery must pick the controller out of others. A fixed preset text and an empty snapshot
    // list make the answers, and the delegate lines they produce, predictable.
    void SetUp() override
    {
        UsbBus::reset();
        SimulatedController::addForeignDevices (ports);
        sim.protocol().presetJson = R"({"name": "Live Set", "pages": []})";
        sim.protocol().snapshots.clear();
        controller.setDelegate (&delegate);
    }

    void TearDown() override
    {
        // Detaches the delegate and closes the link before clearing the bus, so nothing carries
        // into the next test.
        controller.setDelegate (nullptr);
        controller.close();
        UsbBus::reset();
    }

    // Everything the simulated controller has sent so far, and what the device
    // controller asked in turn, answered and handled.
    void settle() { ASSERT_TRUE (deliverAndRunPosted (ports, 3)); }

    // Plug, one tick to open and ask, then delivery of the answers. After that the frames, port
    // log and delegate calls are cleared, so a test sees only the traffic it causes itself.
    void connect()
    {
        sim.plug();
        controller.timerCallback();
        settle();
        ASSERT_EQ (device.getConnectionStatus(), Status::NormalMode);
        sim.protocol().clearReceivedFrames();
        ports.clearLog();
        delegate.calls.clear();
    }

    // The frames the simulated controller received, as hex.
    juce::StringArray framesReceived()
    {
        // One hex string per frame, with bytes separated by a single space, in the same form as
        // the expected frames.
        juce::StringArray frames;
        for (const auto& frame : sim.protocol().getReceivedFrames())
            frames.add (juce::String::toHexString (frame.data(), (int) frame.size(), 1));
        return frames;
    }

    juce::String openControlPort()
    {
        // Reads the active configuration directly, so it is used only while a link is open.
        return controller.getActiveConnectionConfiguration()->control.inputPort.identifier;
    }

    // Declared before the ScopedUse, the simulated controller and the device controller, so the
    // in-memory ports are the MIDI access in use when those are built. They are also destroyed
    // after them.
    InMemoryMidiPorts ports;
    const MidiPortAccess::ScopedUse use{ ports };
    SimulatedController sim{ ports };
    Device device{ juce::ValueTree (ID::DEVICE) };
    // byCaller supervision means no timer runs. Each call to timerCallback is exactly one
    // supervision tick, at the moment the test chooses.
    DeviceController controller{ device, DeviceController::Supervision::byCaller };
    RecordingDelegate delegate;
};

// The three frames a newly opened link sends, in order: the requests traced as device info, memory
// info and preset.
const juce::StringArray startRequests ("f0 00 21 45 02 7f f7", "f0 00 21 45 02 7e f7", "f0 00 21 45 02 01 f7");
} // namespace

//==============================================================================
TEST_F (DeviceControllerTest, WithNothingAttachedTicksChangeNothing)
{
    // The capture covers all three ticks, so any trace they wrote would show.
    StderrCapture capture;

    for (int tick = 0; tick < 3; ++tick)
        controller.timerCallback();

    // With nothing attached, no tick writes anything, not even a connection status.
    EXPECT_EQ (device.state.getNumProperties(), 0);
    EXPECT_EQ (ports.getNumOpenPorts(), 0);
    EXPECT_FALSE (controller.getActiveConnectionConfiguration().has_value());
    EXPECT_TRUE (applicationTraces (capture).isEmpty());
}

TEST_F (DeviceControllerTest, PluggedInControllerIsOpenedAskedInOrderAndConnectedByItsDeviceInfo)
{
    // A serial left from an earlier run, which the new connection must clear before any answer has
    // come.
    device.state.setProperty (ID::serialNumber, "FROM-LAST-RUN", nullptr);
    sim.plug();

    StderrCapture capture;
    controller.timerCallback();

    // One tick opens the link and asks. The status is Connecting until the device-info answer
    // comes back.
    EXPECT_EQ (device.getConnectionStatus(), Status::Connecting);
    EXPECT_FALSE (device.getSerialNumber().has_value());
    // Six ports: an input and an output for the control pair and for each of the two monitor
    // pairs.
    EXPECT_EQ (ports.getNumOpenPorts(), 6);
    EXPECT_EQ (openControlPort(), sim.getControlIdentifier());

    // Three requests and no snapshot request.
    EXPECT_EQ (framesReceived(), startRequests);
    auto traces = applicationTraces (capture);
    // The first trace is removed whatever its text, since it is the link's own line and not one of
    // the requests.
    traces.removeString (traces[0]); // the link's "CONNECTED: ..." line
    EXPECT_EQ (traces, juce::StringArray ("requested device info", "requested memory info", "requested preset"));

    // Delivers the answers. The serial, firmware and memory figure come from the simulated
    // controller and the preset name from the fixture.
    settle();
    EXPECT_EQ (device.getConnectionStatus(), Status::NormalMode);
    EXPECT_EQ (device.getSerialNumber(), juce::String ("QO1-000042"));
    EXPECT_EQ (device.getFirmwareVersion(), juce::String ("1.4.2"));
    EXPECT_EQ (device.getRamAvailable(), 63);
    EXPECT_EQ (device.getCurrentPresetName(), juce::String ("Live Set"));

    // A steady connection costs no reopening.
    ports.clearLog();
    controller.timerCallback();
    EXPECT_TRUE (ports.getLog().isEmpty());
    EXPECT_EQ (device.getConnectionStatus(), Status::NormalMode);
}

TEST_F (DeviceControllerTest, AnyDeviceInfoAnswerConnects)
{
    struct Case
    {
        Answer answer;
        bool identityStored;
    };

    for (const auto& c :
         { Case{ Answer::Valid, true }, Case{ Answer::NotJson, false }, Case{ Answer::MissingKeys, false } })
    {
        SCOPED_TRACE ((int) c.answer);
        // Unplugging and ticking brings the status back to Disconnected, so each case connects
        // afresh.
        sim.unplug();
        controller.timerCallback();
        ASSERT_EQ (device.getConnectionStatus(), Status::Disconnected);

        // Only the device-info request gets the case's kind of answer. The other requests are
        // answered as before.
        sim.protocol().setAnswer (Request::DeviceInfo, c.answer);
        sim.plug();
        controller.timerCallback();
        settle();

        EXPECT_EQ (device.getConnectionStatus(), Status::NormalMode);
        // Every kind of answer leads to NormalMode, but only a valid one leaves a serial stored,
        // as the parser tests also show.
        EXPECT_EQ (device.getSerialNumber().has_value(), c.identityStored);
    }
}

TEST_F (DeviceControllerTest, UnpluggedControllerIsClosedAndForgotten)
{
    connect();
    // Set so that the cleared state shows that unplugging drops properties set after connecting
    // too.
    device.setCurrentSnapshotBank (3);

    sim.unplug();
    controller.timerCallback();

    EXPECT_EQ (ports.getNumOpenPorts(), 0);
    EXPECT_EQ (device.state.getNumProperties(), 0);
    EXPECT_EQ (device.getConnectionStatus(), Status::Disconnected);
}

TEST_F (DeviceControllerTest, StoredPortChoiceIsPreferredRefreshedByNameOrGivesWayToDiscovery)
{
    SimulatedController other (ports, 30); // a second controller, after the first in the lists
    other.controlName = "Quorvel Controller MIDI 3 (second)";
    other.monitor1Name = "Quorvel Controller MIDI 1 (second)";
    other.monitor2Name = "Quorvel Controller MIDI 2 (second)";

    struct Case
    {
        const char* label;
        std::function<std::optional<Device::ConnectionConfiguration>()> stored;
        std::function<juce::String()> expectedControl;
    };

    // Keeps every port name but prefixes each identifier with "99-", so no stored identifier
    // matches a listed port and only the names can find the controller.
    auto renumbered = [this]
    {
        // The same names, as they were before the controller was plugged in again.
        auto descriptor = sim.getPortsDescriptor();
        for (auto* port : { &descriptor.controlInputPort,
                            &descriptor.controlOutputPort,
                            &descriptor.monitor1InputPort,
                            &descriptor.monitor1OutputPort,
                            &descriptor.monitor2InputPort,
                            &descriptor.monitor2OutputPort })
            port->identifier = "99-" + port->identifier;
        return DeviceController::connectionConfigurationFromPortsDescriptor (descriptor);
    };

    // Points the control pair at a name and identifier that no listed port has, so the stored
    // choice cannot be found.
    auto gone = [this]
    {
        auto descriptor = sim.getPortsDescriptor();
        descriptor.controlInputPort = descriptor.controlOutputPort = { "Gone Device", "77-0" };
        return DeviceController::connectionConfigurationFromPortsDescriptor (descriptor);
    };

    // With nothing usable stored, discovery opens the second controller. A stored choice is opened
    // by identifier, or by name when the identifiers changed.
    const Case cases[] = {
        { "nothing stored: the controller later in the lists wins",
          [] { return std::nullopt; },
          [&] { return other.getControlIdentifier(); } },
        { "the first controller stored",
          [this] { return DeviceController::connectionConfigurationFromPortsDescriptor (sim.getPortsDescriptor()); },
          [this] { return sim.getControlIdentifier(); } },
        { "stored under identifiers that changed", renumbered, [this] { return sim.getControlIdentifier(); } },
        { "stored ports that are gone", gone, [&] { return other.getControlIdentifier(); } },
    };

    sim.plug();
    other.plug();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Closing first makes each case's tick open a link from scratch.
        controller.close();

        const auto stored = c.stored();
        if (stored.has_value())
            controller.setPreferredConnectionConfiguration (*stored);
        else
            controller.clearPreferredConnectionConfiguration();

        // A copy of the stored ports taken before the tick. The tick must not rewrite it, even
        // when it found the ports by name or fell back to discovery.
        const auto storedBefore = device.state.getChildWithName (ID::PORTS).createCopy();
        controller.timerCallback();

        EXPECT_EQ (device.getConnectionStatus(), Status::Connecting);
        EXPECT_EQ (openControlPort(), c.expectedControl());
        EXPECT_TRUE (device.state.getChildWithName (ID::PORTS).isEquivalentTo (storedBefore));
    }
}

TEST_F (DeviceControllerTest, EachTickListsTheInputsAndOutputsOnce)
{
    struct Case
    {
        const char* label;
        bool plugged;
        std::function<void()> store;
    };

    const Case cases[] = {
        { "nothing attached, nothing stored", false, [this] { controller.clearPreferredConnectionConfiguration(); } },
        { "stored ports missing",
          false,
          [this]
          {
              controller.setPreferredConnectionConfiguration (
                  DeviceController::connectionConfigurationFromPortsDescriptor (sim.getPortsDescriptor()));
          } },
        { "stored ports open", true, [] {} },
        { "nothing stored, controller open", true, [this] { controller.clearPreferredConnectionConfiguration(); } },
    };

    // Wraps the in-memory ports. The ScopedUse makes the counter the access in use until the end
    // of the test, so every listing the controller does is counted.
    ListingCounter counter (ports);
    const MidiPortAccess::ScopedUse counted (counter);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);

        if (c.plugged)
            sim.plug();
        else
            sim.unplug();

        c.store();
        // Zeroed just before the tick, so each case counts only that tick's listings.
        counter.inputListings = counter.outputListings = 0;
        controller.timerCallback();

        EXPECT_EQ (ports.getNumOpenPorts(), c.plugged ? 6 : 0);
        // Exactly one listing per direction per tick, whether the tick opens a link, keeps one,
        // finds nothing, or tries stored ports that are missing.
        EXPECT_EQ (counter.inputListings, 1);
        EXPECT_EQ (counter.outputListings, 1);
    }
}

TEST_F (DeviceControllerTest, BootloaderMeansUpdateModeWithTheLinkClosed)
{
    connect();
    // A bootloader appearing on the USB bus while the link is up.
    UsbBus::plugBootloader();

    controller.timerCallback();
    EXPECT_EQ (device.getConnectionStatus(), Status::UpdateMode);
    EXPECT_EQ (ports.getNumOpenPorts(), 0);
    // The identity survives the switch to update mode, because the control ports are still the
    // same ones.
    EXPECT_EQ (device.getSerialNumber(), juce::String ("QO1-000042")); // kept: the ports had not changed

    // With the controller's ports still listed, each tick opens them, asks, and
    // closes them again.
    StderrCapture capture;
    // A tick in update mode with the controller's ports still listed opens, asks and closes again
    // within the tick, so no port is left open after it.
    controller.timerCallback();
    EXPECT_EQ (device.getConnectionStatus(), Status::UpdateMode);
    EXPECT_EQ (ports.getNumOpenPorts(), 0);
    EXPECT_TRUE (applicationTraces (capture).contains ("requested device info"));

    struct Case
    {
        const char* label;
        bool controllerPortsListed;
        Status after;
    };

    // When the bootloader goes, the next tick decides by the port listing. With no controller
    // ports the status is Disconnected. With the ports listed the link is opened again and the
    // status is Connecting.
    for (const auto& c : { Case{ "ports gone with the bootloader", false, Status::Disconnected },
                           Case{ "ports back as the bootloader goes", true, Status::Connecting } })
    {
        SCOPED_TRACE (c.label);
        // A fresh bus each case, so this bootloader is the only one that goes.
        UsbBus::reset();
        const auto bootloader = UsbBus::plugBootloader();
        controller.timerCallback();
        ASSERT_EQ (device.getConnectionStatus(), Status::UpdateMode);

        if (c.controllerPortsListed)
            sim.plug();
        else
            sim.unplug();

        UsbBus::unplug (bootloader);
        controller.timerCallback();
        EXPECT_EQ (device.getConnectionStatus(), c.after);
        EXPECT_EQ (ports.getNumOpenPorts(), c.controllerPortsListed ? 6 : 0);
    }
}

TEST_F (DeviceControllerTest, EveryRequestPutsItsBytesOnTheControlOutputAndTracesItself)
{
    const auto preset = juce::File::createTempFile (".qpr");
    ASSERT_TRUE (preset.replaceWithText (juce::String::fromUTF8 ("{\"name\":\"Caf\xc3\xa9\"}")));
    // One holding an overlong NUL, where the framework's own count of its bytes stops.
    const auto overlong = juce::File::createTempFile (".qpr");
    // Twelve is the byte count of the literal without its terminating NUL, so the file holds
    // exactly those bytes.
    ASSERT_TRUE (overlong.replaceWithData ("{\"n\":\"a\xc0\x80z\"}", 12));

    struct Case
    {
        const char* trace;
        std::function<void (DeviceController&)> request;
        const char* bytes;
    };

    // Each request writes one SysEx message and one trace. Numbers travel as single bytes in
    // argument order. For example, updateSnapshot (3, 35, "{}") ends with 03 23 and then the two
    // bytes of "{}", and swapSnapshots (0, 5, 11, 35) sends 00 05 0b 23. A missing preset file
    // sends an upload with an empty body.
    const Case cases[] = {
        { "requested switch to update mode", [] (auto& c) { c.switchToUpdateMode(); }, "f0 00 21 45 7f 7f f7" },
        { "requested preset upload",
          [&] (auto& c) { c.sendPreset (preset); },
          "f0 00 21 45 01 01 7b 22 6e 61 6d 65 22 3a 22 43 61 66 5c 75 30 30 65 39 22 7d f7" },
        { "requested preset upload",
          [&] (auto& c) { c.sendPreset (overlong); },
          "f0 00 21 45 01 01 7b 22 6e 22 3a 22 61 5c 75 66 66 66 64 5c 75 66 66 66 64 7a 22 7d f7" },
        { "requested preset upload",
          [&] (auto& c) { c.sendPreset (preset.getSiblingFile ("missing.qpr")); },
          "f0 00 21 45 01 01 f7" },
        { "requested snapshot bank switch", [] (auto& c) { c.switchSnapshotBank (200); }, "f0 00 21 45 7e 04 c8 f7" },
        { "requested snapshot update",
          [] (auto& c) { c.updateSnapshot (3, 35, "{}"); },
          "f0 00 21 45 04 06 03 23 7b 7d f7" },
        { "requested snapshot removal", [] (auto& c) { c.removeSnapshot (11, 0); }, "f0 00 21 45 05 06 0b 00 f7" },
        { "requested snapshot swap",
          [] (auto& c) { c.swapSnapshots (0, 5, 11, 35); },
          "f0 00 21 45 06 06 00 05 0b 23 f7" },
    };

    connect();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.trace);
        // Clearing the log makes the sent messages those of this one request alone.
        ports.clearLog();
        StderrCapture capture;

        c.request (controller);

        const auto sent = ports.getSentMessages (sim.getControlIdentifier());
        // Exactly one message on the control output, so no request is split or sent twice.
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (hex (sent[0]), c.bytes);
        EXPECT_EQ (applicationTraces (capture), juce::StringArray (c.trace));
    }

    preset.deleteFile();
    overlong.deleteFile();
}

TEST_F (DeviceControllerTest, APresetUploadReachesTheControllerWholeAsAsciiWithEverythingElseEscaped)
{
    // Well over the 4096 bytes the system's MIDI path takes in one piece, with
    // names of two-, three- and four-byte characters.
    std::string json = "{\"name\":\"Se\xc3\xb1or \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9\",\"controls\":[";
    // Two hundred controls with multi-byte names take the text well past 4096 bytes.
    for (int i = 0; i < 200; ++i)
        json += (i > 0 ? "," : "") + ("{\"id\":" + std::to_string (i + 1))
            + ",\"name\":\"Pi\xc3\xb1"
              "a \xe2\x99\xab\"}";
    json += "]}";
    const auto text = juce::String::fromUTF8 (json.data(), (int) json.size());

    const auto preset = juce::File::createTempFile (".qpr");
    // Written as UTF-8 with no byte-order mark, and with nullptr so the line endings are left as
    // they are. The file therefore holds exactly the bytes of json.
    ASSERT_TRUE (preset.replaceWithText (text, false, false, nullptr));

    connect();
    RecordingListener listener;
    controller.addActionListener (&listener);

    // What has left, as the link's writer reports it from its own thread.
    std::mutex reportsLock;
    // The writer reports from its own thread, so the list is filled and read only under the lock.
    std::vector<std::pair<int, int>> reports;

    struct Reports : SysexWriter::Handle
    {
        Reports (std::mutex& l, std::vector<std::pair<int, int>>& r) : lock (l), list (r) {}

        void bytesSent (int sent, int total) override
        {
            const std::lock_guard<std::mutex> guard (lock);
            list.emplace_back (sent, total);
        }

        std::mutex& lock;
        std::vector<std::pair<int, int>>& list;
    };

    controller.sendPreset (preset, std::make_shared<Reports> (reportsLock, reports));
    // Waits for the controller's broadcast. The simulated controller answers a whole upload with
    // "Ack".
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! listener.messages.isEmpty(); }));
    EXPECT_EQ (listener.messages, juce::StringArray ("Ack"));
    controller.removeActionListener (&listener);

    const auto escaped = JsonAsciiEscaper::escape (text).toStdString();
    EXPECT_TRUE (escaped.find ("Se\\u00f1or \\u65e5\\u672c \\ud83c\\udfb9") != std::string::npos);

    // The expected upload frame: the header bytes, the escaped text, then the F7 that ends a SysEx
    // message.
    ControllerProtocol::Bytes upload{ 0xF0, 0x00, 0x21, 0x45, 0x01, 0x01 };
    upload.insert (upload.end(), escaped.begin(), escaped.end());
    upload.push_back (0xF7);

    // The controller's Ack comes with a preset change, which has the device
    // controller ask for more: the upload is the first frame.
    ASSERT_FALSE (sim.protocol().getReceivedFrames().empty());
    // The upload must come first, before the requests that the preset change following the Ack
    // brings.
    EXPECT_EQ (sim.protocol().getReceivedFrames().front(), upload);

    // In chunks, and not one byte between F0 and F7 that could pass for a status byte.
    EXPECT_GT (ports.getSentChunks (sim.getControlIdentifier()).size(), 1u);
    const auto wire = ports.getSentBytes (sim.getControlIdentifier());
    ASSERT_GE (wire.size(), upload.size());
    EXPECT_TRUE (std::equal (upload.begin(), upload.end(), wire.begin()));
    // Every byte between the opening F0 and the closing F7 must be below 0x80, because a byte at
    // 0x80 or above would be read as a MIDI status byte and cut the message short.
    EXPECT_TRUE (std::all_of (wire.begin() + 1,
                              wire.begin() + (long) upload.size() - 1,
                              [] (auto byte) { return byte < 0x80; }));

    // One report a chunk, each with the bytes up to the end of that chunk.
    const std::lock_guard<std::mutex> guard (reportsLock);
    const auto chunks = ports.getSentChunks (sim.getControlIdentifier());
    ASSERT_GE (chunks.size(), reports.size());
    ASSERT_FALSE (reports.empty());
    // Running total of the chunk sizes. Report i must equal (bytes in chunks 0 to i, whole upload
    // size), so if the chunks were 4096 and 2000 bytes the reports would be (4096, 6096) and
    // (6096, 6096).
    size_t sentSoFar = 0;

    for (size_t i = 0; i < reports.size(); ++i)
    {
        sentSoFar += chunks[i].size();
        EXPECT_EQ (reports[i], std::make_pair ((int) sentSoFar, (int) upload.size())) << "chunk " << i;
    }

    // The last report must account for the whole upload.
    EXPECT_EQ (reports.back().first, (int) upload.size());

    preset.deleteFile();
}

TEST_F (DeviceControllerTest, APresetUploadThatCannotLeaveWholeIsBroadcastAsNotSent)
{
    const auto preset = juce::File::createTempFile (".qpr");
    // A name of 64000 characters, so the upload is still leaving when a case interrupts it.
    ASSERT_TRUE (preset.replaceWithText ("{\"name\":\"" + juce::String::repeatedString ("x", 64000) + "\"}"));

    struct Case
    {
        const char* what;
        std::function<void (DeviceController&)> interrupt; // after the first chunk has left
        bool sendsSomething;
    };

    // The first case has no link at all, so nothing is sent. The other two cut the link, or make
    // its port refuse, after the first chunk has gone.
    const Case cases[] = {
        { "control output closed before", [] (auto&) {}, false },
        { "control output closed during the upload", [] (auto& c) { c.close(); }, true },
        { "control output refusing the rest (its port went away)",
          [this] (auto&) { ports.refuseSends (sim.getControlIdentifier()); },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.sendsSomething)
            connect();
        else
            controller.close();

        RecordingListener listener;
        controller.addActionListener (&listener);
        StderrCapture capture;

        controller.sendPreset (preset);

        if (c.sendsSomething)
        {
            // Interrupts only once a chunk has left, so the upload is really under way.
            ASSERT_TRUE (
                MessageLoop::runUntil ([&] { return ! ports.getSentChunks (sim.getControlIdentifier()).empty(); }));
            c.interrupt (controller);
        }

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return ! listener.messages.isEmpty(); }));
        // Runs on after the first broadcast, so that repeated broadcasts from the closing link
        // have arrived before they are merged.
        MessageLoop::run (50);

        // The close of the link says so too.
        listener.messages.removeDuplicates (false);
        // After merging duplicates only "NotSent" remains: a cut upload is never reported as sent.
        EXPECT_EQ (listener.messages, juce::StringArray ("NotSent"));
        EXPECT_TRUE (applicationTraces (capture).contains ("preset upload not sent whole"));
        // No upload frame reached the simulated controller whole.
        EXPECT_TRUE (sim.protocol().getReceivedFrames().empty());
        controller.removeActionListener (&listener);
    }

    preset.deleteFile();
}

TEST_F (DeviceControllerTest, EventsAndAnswersHaveTheirEffectsAndTraces)
{
    struct Case
    {
        const char* label;
        std::function<void (SimulatedController&)> send;
        juce::StringArray traces;
        juce::StringArray requests; // what the device controller asked in turn
        juce::StringArray delegateCalls;
        juce::StringArray actions;
    };

    // The events share one link in this order, so the snapshot list asked for by the first case is
    // among what the lost-messages case asks for again. Answers and events are traced with a time
    // stamp, shown here as "#".
    const Case cases[] = {
        { "preset change",
          [] (auto& s) { s.protocol().sendPresetChange(); },
          { "# received preset change",
            "requested memory info",
            "requested preset",
            "requested snapshots",
            "# received memory info",
            "# received preset",
            "# received snapshot list" },
          { "f0 00 21 45 02 7e f7", "f0 00 21 45 02 01 f7", "f0 00 21 45 02 05 f7" },
          { "preset {\"name\": \"Live Set\", \"pages\": []}", "snapshot list []" },
          {} },
        { "snapshot change",
          [] (auto& s) { s.protocol().sendSnapshotChange(); },
          { "# received snapshot change", "requested snapshots", "# received snapshot list" },
          { "f0 00 21 45 02 05 f7" },
          { "snapshot list []" },
          {} },
        { "bank change beyond the twelve banks",
          [] (auto& s) { s.protocol().sendBankSwitch (200); },
          { "# received snapshot bank change" },
          {},
          {},
          {} },
        { "ack", [] (auto& s) { s.protocol().sendAck(); }, { "# received ACK" }, {}, {}, { "Ack" } },
        { "nack", [] (auto& s) { s.protocol().sendNack(); }, { "# received NACK" }, {}, {}, { "Nack" } },
        { "system call",
          [] (auto& s) { s.protocol().sendSystemCall ("booted"); },
          {},
          {},
          { "system call booted" },
          {} },
        { "monitor message", [] (auto& s) { s.sendNoteOn (2, 1, 60, 100); }, {}, {}, { "monitor 2 90 3c 64" }, {} },
        { "control messages lost on their way in: what was asked for since connecting is asked for again",
          [this] (auto& s) { ports.injectEventsLost (s.getControlIdentifier()); },
          { "# lost CTRL messages on their way in",
            "requested memory info",
            "requested preset",
            "requested snapshots",
            "# received memory info",
            "# received preset",
            "# received snapshot list" },
          { "f0 00 21 45 02 7e f7", "f0 00 21 45 02 01 f7", "f0 00 21 45 02 05 f7" },
          { "preset {\"name\": \"Live Set\", \"pages\": []}", "snapshot list []" },
          { "AnswerMayBeLost" } },
        { "a monitor SysEx lost on its way in",
          [this] (auto& s) { ports.injectEventsLost (s.getMonitorIdentifier (1)); },
          {},
          {},
          {},
          {} },
        { "unknown control message",
          [] (auto& s) {
              // A SysEx frame without the controller's header, traced in full as unknown.
              s.protocol().sendRawFrame ({ 0xF0, 0x7D, 0x01, 0xF7 });
          },
          { "# received unknown CTRL message: SysEx,,f0 7d 01 f7" },
          {},
          {},
          {} },
    };

    // One connection for all cases, so each case starts from the state the one before it left.
    connect();
    RecordingListener listener;
    controller.addActionListener (&listener);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Cleared per case, so requests, delegate calls and broadcasts are those of this case
        // alone.
        sim.protocol().clearReceivedFrames();
        delegate.calls.clear();
        listener.messages.clear();
        StderrCapture capture;

        c.send (sim);
        settle();

        EXPECT_EQ (tracesWithoutTimeStamps (capture), c.traces);
        EXPECT_EQ (framesReceived(), c.requests);
        EXPECT_EQ (delegate.calls, c.delegateCalls);
        EXPECT_EQ (listener.messages, c.actions);
    }

    // A bank number beyond the twelve banks is still stored as given.
    EXPECT_EQ (device.getCurrentSnapshotBank(), 200);
    controller.removeActionListener (&listener);
}

TEST_F (DeviceControllerTest, WithoutADelegateAnswersAreStillStoredAndNobodyIsCalled)
{
    connect();
    controller.setDelegate (nullptr);

    sim.protocol().presetJson = R"({"name": "Other Set"})";
    sim.protocol().sendPresetChange();
    sim.protocol().sendSystemCall ("booted");
    sim.sendNoteOn (1, 1, 60, 100);
    settle();

    // Answers keep updating the device even with no delegate to tell.
    EXPECT_EQ (device.getCurrentPresetName(), juce::String ("Other Set"));
    EXPECT_TRUE (delegate.calls.isEmpty());
}

TEST_F (DeviceControllerTest, AckWithoutListenersIsLost)
{
    connect();
    const auto deviceBefore = device.state.createCopy();
    // Sent with no listener registered.
    sim.protocol().sendAck();
    settle();

    // Nothing asked of the controller, nothing of the device changed.
    EXPECT_TRUE (sim.protocol().getReceivedFrames().empty());
    // An Ack asks nothing further and changes nothing on the device.
    EXPECT_TRUE (device.state.isEquivalentTo (deviceBefore));

    RecordingListener late;
    controller.addActionListener (&late);
    MessageLoop::run (50);
    // The Ack is not kept for listeners that come later.
    EXPECT_TRUE (late.messages.isEmpty());
    controller.removeActionListener (&late);
}

//==============================================================================
TEST_F (DeviceControllerTest, AnOverflowAsksAgainForWhatWasAskedForSinceTheLinkOpenedAndIsTracedOnce)
{
    // The four request frames by name, as the cases expect them to be asked again.
    const juce::String info ("f0 00 21 45 02 7f f7"), memory ("f0 00 21 45 02 7e f7"), preset ("f0 00 21 45 02 01 f7"),
        snapshots ("f0 00 21 45 02 05 f7");

    struct Case
    {
        const char* label;
        std::function<void()> before;
        juce::StringArray askedAgain;
        Status after;
    };

    // In the first case delivery is held before plugging, so the overflow comes while the
    // device-info answer is still unread. The device info is then asked again, and the status
    // still reaches NormalMode.
    const Case cases[] = {
        { "while connecting: the device info too, and the status still comes",
          [this]
          {
              ports.holdDelivery();
              sim.plug();
              controller.timerCallback();
          },
          { info, memory, preset },
          Status::NormalMode },
        { "connected, no snapshot list asked for yet", [this] { connect(); }, { memory, preset }, Status::NormalMode },
        { "connected, the snapshot list asked for",
          [this]
          {
              connect();
              sim.protocol().sendSnapshotChange();
              settle();
          },
          { memory, preset, snapshots },
          Status::NormalMode },
        { "the snapshot list asked for on a link since opened again",
          [this]
          {
              // The snapshot list was asked for on a link that has since been closed and reopened.
              // Only requests made since the current link opened are repeated, so snapshots are
              // not asked again.
              connect();
              sim.protocol().sendSnapshotChange();
              settle();
              controller.close();
              controller.timerCallback();
              settle();
          },
          { memory, preset },
          Status::NormalMode },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case starts from a closed link, a reset device and an unplugged controller.
        controller.close();
        device.reset();
        sim.unplug();

        c.before();

        // What comes now waits to be read when the input overflows.
        ports.holdDelivery();
        // Sent while delivery is held, so it waits unread. Clearing the frames leaves only the
        // requests asked again for the comparison.
        sim.protocol().sendPresetChange();
        sim.protocol().clearReceivedFrames();
        // Overflows the waiting input, so the controller learns that messages were lost once
        // delivery resumes.
        ports.overflow();

        StderrCapture capture;
        ports.releaseDelivery();
        ASSERT_TRUE (deliverAndRunPosted (ports, 3));

        EXPECT_EQ (framesReceived(), c.askedAgain);
        EXPECT_EQ (device.getConnectionStatus(), c.after);
        // Once, though all three inputs reported it.
        const auto traces = tracesWithoutTimeStamps (capture);
        // All three inputs report the overflow, but it is traced exactly once.
        EXPECT_EQ (std::count (traces.begin(), traces.end(), "# lost CTRL messages on their way in"), 1)
            << traces.joinIntoString ("\n");
    }
}

TEST_F (DeviceControllerTest, AControllerBackUnderTheSameIdentifiersBetweenTwoTicksIsOpenedAgain)
{
    struct Case
    {
        const char* label;
        std::function<juce::StringArray()> replugged;
    };

    // Some or all of the controller's port pairs replugged under the same identifiers.
    const Case cases[] = {
        { "all its ports",
          [this]
          {
              return juce::StringArray (sim.getControlIdentifier(),
                                        sim.getMonitorIdentifier (1),
                                        sim.getMonitorIdentifier (2));
          } },
        { "the control pair alone", [this] { return juce::StringArray (sim.getControlIdentifier()); } },
        { "a monitor pair alone", [this] { return juce::StringArray (sim.getMonitorIdentifier (2)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        connect();

        // Unplugged and plugged in again between two ticks: the same identifiers,
        // and the link's connections gone with the old ports.
        for (const auto& identifier : c.replugged())
            ports.replug (identifier);

        // The deliveries after the replug must not revive the old link by themselves.
        settle();

        // Checks that the replugged control pair leaves the old link deaf: a preset change brings
        // no requests. Without that check this case would show nothing.
        if (c.replugged().contains (sim.getControlIdentifier()))
        {
            sim.protocol().sendPresetChange();
            settle();
            ASSERT_TRUE (framesReceived().isEmpty()) << "the old link still works: the test shows nothing";
        }

        // The next tick notices the replug although the identifiers are unchanged. It opens the
        // link again and sends the three start requests.
        controller.timerCallback();
        EXPECT_EQ (device.getConnectionStatus(), Status::Connecting);
        EXPECT_EQ (framesReceived(), startRequests);
        EXPECT_EQ (openControlPort(), sim.getControlIdentifier());

        // Input flows again: the answers, and a preset change brings the preset.
        settle();
        EXPECT_EQ (device.getConnectionStatus(), Status::NormalMode);
        // A new preset text shows that input really flows on the new link.
        sim.protocol().presetJson = R"({"name": "After The Replug"})";
        sim.protocol().sendPresetChange();
        settle();
        EXPECT_EQ (device.getCurrentPresetName(), juce::String ("After The Replug"));

        // And the link, now whole, is left alone.
        ports.clearLog();
        // The reopened link counts as whole, so a tick touches no port.
        controller.timerCallback();
        EXPECT_TRUE (ports.getLog().isEmpty());
        // Restored for the next case, since SetUp runs only once per test.
        sim.protocol().presetJson = R"({"name": "Live Set", "pages": []})";
    }
}

TEST_F (DeviceControllerTest, AnUploadWaitingForItsAnswerIsToldNotSentAtOnceWhenTheLinkCloses)
{
    const auto preset = juce::File::createTempFile (".qpr");
    // A body of 3000 characters, small enough to leave whole.
    ASSERT_TRUE (preset.replaceWithText ("{\"name\":\"" + juce::String::repeatedString ("x", 3000) + "\"}"));

    struct Case
    {
        const char* label;
        std::function<void()> close;
    };

    const Case cases[] = {
        { "unplugged",
          [this]
          {
              sim.unplug();
              controller.timerCallback();
          } },
        { "in update mode",
          [this]
          {
              UsbBus::plugBootloader();
              controller.timerCallback();
          } },
        { "back under the same identifiers",
          [this]
          {
              ports.replug (sim.getControlIdentifier());
              settle();
              controller.timerCallback();
          } },
        { "closed", [this] { controller.close(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case starts from a clean bus and a fresh connection, since the case before it
        // closed the link.
        UsbBus::reset();
        sim.plug();
        controller.close();
        connect();
        // The simulated controller never answers the upload, so the controller is left waiting for
        // its answer.
        sim.protocol().setUploadAnswer (ControllerProtocol::UploadAnswer::Never);

        RecordingListener listener;
        controller.addActionListener (&listener);
        controller.sendPreset (preset);
        // Waits until the simulated controller has seen the whole upload frame.
        ASSERT_TRUE (MessageLoop::runUntil ([this] { return sim.protocol().countRequests (0x01, 0x01) == 1; }));
        MessageLoop::run (50);
        // Sent whole and still unanswered, the upload broadcasts nothing yet.
        EXPECT_TRUE (listener.messages.isEmpty()) << "left whole, it waits for its answer";

        c.close();
        // A single turn of the loop is enough: "NotSent" comes as soon as the link closes, without
        // waiting for any answer.
        ASSERT_TRUE (MessageLoop::runPosted());
        listener.messages.removeDuplicates (false);
        EXPECT_EQ (listener.messages, juce::StringArray ("NotSent"));
        controller.removeActionListener (&listener);
    }

    // Restores the default answer to uploads for the tests that follow.
    sim.protocol().setUploadAnswer (ControllerProtocol::UploadAnswer::Ack);
    preset.deleteFile();
}
