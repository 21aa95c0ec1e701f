// Runs inside the test machine: the application's device controller, preset
// upload and firmware update on their production paths (the framework's ALSA
// sequencer ports, libusb-0.1 on the kernel's USB stack) against the simulated
// controller on real USB, its MIDI device and its bootloader as USB gadgets.

#include "device/AlsaMidiPortAccess.h"
#include "device/DeviceController.h"
#include "device/FirmwareUpdater.h"
#include "device/PresetLoader.h"
#include "model/PresetModel.h"
#include "rig/ControllerPorts.h"
#include "rig/ProcessCpuTime.h"
#include "rig/SequencerPeer.h"
#include "rig/SimulatedUsbController.h"
#include "support/JucePrinters.h"
#include "support/MessageLoop.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>

namespace
{
using Mode = ControllerGadget::Mode;
using Status = Device::ConnectionStatus;
using Bytes = ControllerProtocol::Bytes;

// The controller's MIDI device on the guest's USB bus, as "bus-device
// number": a new one each time the host finds it again.
juce::String controllerUsbDevice()
{
    for (const auto& device : juce::File ("/sys/bus/usb/devices").findChildFiles (juce::File::findDirectories, false))
    {
        const auto read = [&] (const char* attribute)
        { return ConfigFsGadget::readAttribute (device.getChildFile (attribute)); };

        if (read ("idVendor") == "1234" && read ("idProduct") == "5678")
            return read ("busnum") + "-" + read ("devnum");
    }

    return {};
}

// The identifiers of the controller's ports in a list, sorted and without
// repeats (a pair's input and output share theirs): "20-0 20-1 20-2", or empty.
juce::String controllerIdentifiers (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray identifiers;

    for (const auto& device : devices)
        if (device.name.startsWith ("Quorvel Controller"))
            identifiers.addIfNotAlreadyThere (device.identifier);

    identifiers.sort (false);
    return identifiers.joinIntoString (" ");
}

juce::String controllerIdentifiersListed()
{
    auto devices = juce::MidiInput::getAvailableDevices();
    devices.addArray (juce::MidiOutput::getAvailableDevices());
    return controllerIdentifiers (devices);
}

// The system's ports, as the device controller's checks list them, each
// listing noted with what it found of the controller: a test tells from them
// whether a check fell while the controller was off the bus.
class ListingLog : public MidiPortAccess
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return note (system.getAvailableInputs()); }
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return note (system.getAvailableOutputs()); }

    std::unique_ptr<Input> openInput (const juce::String& identifier, InputCallback* callback) override
    {
        return system.openInput (identifier, callback);
    }

    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
        return system.openOutput (identifier);
    }

    // What each listing since the last call found (see controllerIdentifiers).
    juce::StringArray takeListings() { return std::exchange (listings, {}); }

    // How many listings were made so far.
    int getNumListings() const { return numListings; }

private:
    juce::Array<juce::MidiDeviceInfo> note (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        listings.add (controllerIdentifiers (devices));
        ++numListings;
        return devices;
    }

    AlsaMidiPortAccess system;
    juce::StringArray listings;
    int numListings = 0;
};

const char* describe (Status status)
{
    switch (status)
    {
        case Status::Disconnected: return "Disconnected";
        case Status::Connecting: return "Connecting";
        case Status::NormalMode: return "NormalMode";
        case Status::UpdateMode: return "UpdateMode";
    }

    return "?";
}

// The connection status as a view that follows the device sees it: read once
// per batch of changes, on the message thread, and kept only when it moved.
class StatusLog : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    explicit StatusLog (Device& d) : device (d) { device.state.addListener (this); }
    ~StatusLog() override { device.state.removeListener (this); }

    std::vector<Status> statuses;

    juce::String toString() const
    {
        juce::StringArray names;

        for (const auto status : statuses)
            names.add (describe (status));

        return names.joinIntoString (" -> ");
    }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == ID::connectionStatus)
            triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        const auto status = device.getConnectionStatus();

        if (statuses.empty() || statuses.back() != status)
            statuses.push_back (status);
    }

    Device& device;
};

// What the device controller hands up, on the message thread.
class DelegateRecorder : public DeviceController::Delegate
{
public:
    struct MonitorMessage
    {
        juce::String source;
        juce::MidiMessage message;
    };

    std::vector<MonitorMessage> monitorMessages;
    juce::StringArray presets;

    void deviceControllerDidReceivePreset (juce::uint32, const juce::String& response) override
    {
        presets.add (response);
    }
    void deviceControllerDidReceiveSnapshotList (juce::uint32, const juce::String&) override {}
    void deviceControllerDidReceiveSystemCall (juce::uint32, const juce::String&) override {}
    void deviceControllerDidReceiveNonControlMessage (juce::uint32,
                                                      const juce::String& source,
                                                      const juce::MidiMessage& message) override
    {
        monitorMessages.push_back ({ source, message });
    }
};

// The user's Cancel, pressed on the job's window when it is still up after
// `milliseconds`: a job that waits for good cannot hold the run.
class CancelLater : private juce::Timer
{
public:
    CancelLater (juce::Thread& j, int milliseconds) : job (j) { startTimer (milliseconds); }
    ~CancelLater() override { stopTimer(); }

    bool pressed = false;

private:
    void timerCallback() override
    {
        stopTimer();
        pressed = true;
        job.signalThreadShouldExit();
    }

    juce::Thread& job;
};

juce::MemoryBlock bytesOf (const juce::MidiMessage& m) { return { m.getRawData(), (size_t) m.getRawDataSize() }; }

// A SysEx of `size` bytes, F0 and F7 included, of another maker (the
// non-commercial id 7D).
ControllerProtocol::Bytes makeSysEx (size_t size, int seed)
{
    ControllerProtocol::Bytes bytes{ 0xF0, 0x7D };

    while (bytes.size() + 1 < size)
        bytes.push_back ((juce::uint8) ((bytes.size() * 5 + (size_t) seed) % 128));

    bytes.push_back (0xF7);
    return bytes;
}

juce::MemoryBlock bytesOf (const Bytes& bytes) { return { bytes.data(), bytes.size() }; }

bool containsBytes (const juce::MemoryBlock& stream, const juce::MidiMessage& m)
{
    // Nothing has arrived yet: an empty block has no data to search.
    if (stream.isEmpty())
        return false;

    return ::memmem (stream.getData(), stream.getSize(), m.getRawData(), (size_t) m.getRawDataSize()) != nullptr;
}

// A SysEx with one given byte value between two ordinary data bytes.
juce::MidiMessage sysExCarrying (int value)
{
    const juce::uint8 bytes[] = { 0xF0, 0x7D, 0x01, (juce::uint8) value, 0x02, 0xF7 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

// The values whose SysEx the application received unchanged, as one message.
std::set<int> carriedValues (const std::vector<juce::MidiMessage>& received, const std::vector<int>& sent)
{
    std::set<int> carried;

    for (const auto value : sent)
        for (const auto& m : received)
            if (bytesOf (m) == bytesOf (sysExCarrying (value)))
                carried.insert (value);

    return carried;
}

// The values whose SysEx bytes came through unchanged in the controller's byte stream.
std::set<int> carriedValues (const juce::MemoryBlock& stream, const std::vector<int>& sent)
{
    std::set<int> carried;

    for (const auto value : sent)
        if (containsBytes (stream, sysExCarrying (value)))
            carried.insert (value);

    return carried;
}

juce::String describeValues (const std::set<int>& values)
{
    juce::StringArray hex;

    for (const auto v : values)
        hex.add (juce::String::toHexString (v).paddedLeft ('0', 2));

    return "{" + hex.joinIntoString (" ") + "}";
}

// Messages collected on other threads, read on the message thread.
class Inbox
{
public:
    void add (const juce::MidiMessage& message)
    {
        const std::lock_guard<std::mutex> guard (lock);
        messages.push_back (message);
    }

    // Waits until a message with these bytes has come, then takes everything.
    std::vector<juce::MidiMessage> takeUpTo (const juce::MidiMessage& last, int timeoutMilliseconds = 15000)
    {
        MessageLoop::runUntil (
            [&]
            {
                const std::lock_guard<std::mutex> guard (lock);
                return std::any_of (messages.begin(),
                                    messages.end(),
                                    [&] (const auto& m) { return bytesOf (m) == bytesOf (last); });
            },
            timeoutMilliseconds);

        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (messages, {});
    }

private:
    std::mutex lock;
    std::vector<juce::MidiMessage> messages;
};

// Bytes collected on the controller's side, read on the message thread.
class ByteInbox
{
public:
    void add (const juce::uint8* data, size_t size)
    {
        const std::lock_guard<std::mutex> guard (lock);
        bytes.append (data, size);
    }

    // Waits until `last` has come, then takes everything.
    juce::MemoryBlock takeUpTo (const juce::MidiMessage& last, int timeoutMilliseconds = 15000)
    {
        MessageLoop::runUntil (
            [&]
            {
                const std::lock_guard<std::mutex> guard (lock);
                return containsBytes (bytes, last);
            },
            timeoutMilliseconds);

        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (bytes, {});
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        bytes.reset();
    }

private:
    std::mutex lock;
    juce::MemoryBlock bytes;
};

class InputCollector : public juce::MidiInputCallback
{
public:
    explicit InputCollector (Inbox& i) : inbox (i) {}

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        inbox.add (message);
    }

private:
    Inbox& inbox;
};

//==============================================================================
// A preset file of well over 100 kB whose names hold characters of two, three
// and four UTF-8 bytes, written as the file holds them and as they must reach
// the controller: every character outside ASCII as its JSON escape.
struct PresetText
{
    std::string file, escaped;

    void add (const char* utf8, const char* asEscaped)
    {
        file += utf8;
        escaped += asEscaped;
    }

    void add (const juce::String& ascii) { add (ascii.toRawUTF8(), ascii.toRawUTF8()); }
};

const juce::String presetNameOutsideAscii = juce::String::fromUTF8 ("Cordes \xc3\xa9lectriques \xe5\xbc\xa6");

PresetText makeLargePreset (int controls = 900)
{
    PresetText text;
    text.add ("{\"name\":\"");
    text.add ("Cordes \xc3\xa9lectriques \xe5\xbc\xa6", "Cordes \\u00e9lectriques \\u5f26");
    text.add ("\",\"pages\":[{\"id\":1,\"name\":\"Main\"}],\"controls\":[");

    for (int id = 1; id <= controls; ++id)
    {
        text.add (juce::String (id > 1 ? "," : "") + "{\"id\":" + juce::String (id) + ",\"pageId\":1,\"name\":\"");

        switch (id % 4)
        {
            case 0:
                text.add ("\xc3\x91"
                          "and\xc3\xba",
                          "\\u00d1and\\u00fa");
                break;
            case 1:
                text.add ("\xe2\x82\xac"
                          "uro",
                          "\\u20acuro");
                break;
            case 2: text.add ("\xf0\x9f\x8e\xbb Violin", "\\ud83c\\udfbb Violin"); break;
            default: text.add ("Cutoff " + juce::String (id)); break;
        }

        text.add ("\",\"color\":\"F45C51\",\"type\":\"fader\",\"bounds\":[0,0,146,80],"
                  "\"values\":[{\"message\":{\"parameterNumber\":"
                  + juce::String (id % 128) + "}}]}");
    }

    text.add ("],\"groups\":[]}");
    return text;
}

// An image of `records` full records of pseudo-random bytes.
juce::MemoryBlock makeFirmwareImage (int records)
{
    juce::MemoryBlock image ((size_t) (records * FirmwareUpdater::recordSize));
    juce::Random random (8);

    for (size_t i = 0; i < image.getSize(); ++i)
        image[i] = (char) random.nextInt (256);

    return image;
}

juce::MemoryBlock recordOf (const juce::MemoryBlock& image, int record)
{
    return { static_cast<const char*> (image.getData()) + record * FirmwareUpdater::recordSize,
             (size_t) FirmwareUpdater::recordSize };
}

// Where two byte strings part, for a failure message about 100 kB.
juce::String describeDifference (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    size_t same = 0;

    while (same < expected.getSize() && same < actual.getSize() && expected[same] == actual[same])
        ++same;

    return juce::String ((juce::int64) actual.getSize()) + " bytes arrived of "
        + juce::String ((juce::int64) expected.getSize()) + ", the same up to byte "
        + juce::String ((juce::int64) same);
}
} // namespace

//==============================================================================
class ControllerOnUsb : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        controller = std::make_unique<SimulatedUsbController>();
        controller->onMonitorBytes = [] (int port, const juce::uint8* data, size_t size)
        {
            if (port == 0)
                fromHostOnPair1.add (data, size);
        };
        ready = controller->setUp();

        // 400 records take two seconds or more to store, as on the controller:
        // the device controller's once-a-second check meets the bootloader.
        controller->getGadget().getBootloader().storeMilliseconds = 5;
    }

    static void TearDownTestSuite() { controller.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (ready) << "the controller's gadgets could not be built";
        ASSERT_TRUE (controller->getGadget().switchTo (Mode::midi));
        ASSERT_TRUE (MessageLoop::runUntil (ControllerPorts::allListed, 15000))
            << "the framework does not list the controller's ports";

        controller->resetProtocol();
        fromHostOnPair1.clear();
    }

    void TearDown() override
    {
        if (deviceController != nullptr)
        {
            deviceController->close();
            deviceController->setDelegate (nullptr);
            deviceController = nullptr;
        }
    }

    // The device controller as the application makes it: its own 1 Hz
    // supervision, on the system's ports.
    void startDeviceController()
    {
        deviceController = std::make_unique<DeviceController> (device);
        deviceController->setDelegate (&recorder);
    }

    bool becomesConnected (int timeoutMilliseconds = 10000)
    {
        return MessageLoop::runUntil (
            [this]
            {
                return device.getConnectionStatus() == Status::NormalMode && device.getCurrentPresetName().has_value()
                    && device.getRamAvailable().has_value();
            },
            timeoutMilliseconds);
    }

    void runPresetUpload (PresetLoader& job)
    {
        deviceController->addActionListener (&job);

        // As the application wires it: the worker only posts the send.
        job.sendPreset = [this] (juce::File toSend, PresetLoader::BytesSent bytesSent) {
            juce::MessageManager::callAsync ([this, toSend, bytesSent]
                                             { deviceController->sendPreset (toSend, bytesSent); });
        };

        job.runThread (juce::Thread::Priority::normal);
        job.sendPreset = nullptr;
        deviceController->removeActionListener (&job);
    }

    static inline std::unique_ptr<SimulatedUsbController> controller;
    static inline bool ready = false;
    static inline ByteInbox fromHostOnPair1;

    Device device{ juce::ValueTree (ID::DEVICE) };
    DelegateRecorder recorder;
    std::unique_ptr<DeviceController> deviceController;
};

TEST_F (ControllerOnUsb, FindsTheControllerByPortNameOpensItsSixPortsAndStoresItsAnswers)
{
    // The preset's name outside ASCII, written as JSON escapes: the answer's
    // bytes stay below 0x80, which is what a SysEx can carry (see below).
    controller->withProtocol (
        [] (ControllerProtocol& p)
        {
            p.presetJson = R"({"name":"Cordes \u00e9lectriques \u5f26","pages":[],"controls":[],"groups":[]})";
            p.serial = "QO1-004711";
            p.versionText = "2.0.1";
        });

    startDeviceController();
    ASSERT_TRUE (becomesConnected()) << "status " << describe (device.getConnectionStatus());

    const auto open = deviceController->getActiveConnectionConfiguration();
    ASSERT_TRUE (open.has_value());
    ASSERT_TRUE (open->monitor1.has_value() && open->monitor2.has_value());

    struct Pair
    {
        Device::ConnectionConfiguration::PortDescriptor ports;
        int port;
    };

    for (const auto& pair :
         { Pair{ open->monitor1.value(), 0 }, Pair{ open->monitor2.value(), 1 }, Pair{ open->control, 2 } })
    {
        SCOPED_TRACE (ControllerPorts::name (pair.port));
        EXPECT_EQ (pair.ports.inputPort.name, ControllerPorts::name (pair.port));
        EXPECT_EQ (pair.ports.outputPort.name, ControllerPorts::name (pair.port));
    }

    EXPECT_EQ (device.getSerialNumber(), juce::String ("QO1-004711"));
    EXPECT_EQ (device.getFirmwareVersion(), juce::String ("2.0.1"));
    EXPECT_EQ (device.getHardwareRevision(), juce::String ("C"));
    EXPECT_EQ (device.getRamAvailable(), 63);
    EXPECT_EQ (device.getCurrentPresetName(), presetNameOutsideAscii);
    ASSERT_EQ (recorder.presets.size(), 1);

    // The three requests of a new connection, in order, each byte for byte.
    const auto frames = controller->withProtocol ([] (ControllerProtocol& p) { return p.getReceivedFrames(); });
    const Bytes expected[] = { { 0xF0, 0x00, 0x21, 0x45, 0x02, 0x7F, 0xF7 },
                               { 0xF0, 0x00, 0x21, 0x45, 0x02, 0x7E, 0xF7 },
                               { 0xF0, 0x00, 0x21, 0x45, 0x02, 0x01, 0xF7 } };
    ASSERT_EQ (frames.size(), std::size (expected));

    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ (bytesOf (frames[i]), bytesOf (expected[i])) << "request " << i;
}

// A SysEx carries data bytes, 0x00 to 0x7F. A byte of 0x80 or more inside one
// does not reach the other side as part of it, in either direction: the
// sequencer's encoder and the USB MIDI packetizers (the host's and the
// controller's) take it for the start of another message. This is why text
// outside ASCII travels as JSON escapes.
TEST_F (ControllerOnUsb, OnlyDataBytesCrossInsideASysExInEitherDirection)
{
    std::vector<int> values;

    for (int value = 0; value < 256; ++value)
        if (value != 0xF0 && value != 0xF7)
            values.push_back (value);

    std::set<int> dataBytes;

    for (int value = 0; value < 0x80; ++value)
        dataBytes.insert (value);

    const juce::uint8 endBytes[] = { 0xF0, 0x7D, 0x7E, 0x7E, 0x7E, 0xF7 };
    const juce::MidiMessage end (endBytes, (int) sizeof (endBytes));

    const auto outputs = juce::MidiOutput::getAvailableDevices();
    const auto inputs = juce::MidiInput::getAvailableDevices();
    const auto named = [] (const juce::Array<juce::MidiDeviceInfo>& devices)
    { return *ControllerPorts::find (devices, ControllerPorts::name (0)); };

    {
        SCOPED_TRACE ("to the controller");
        auto output = juce::MidiOutput::openDevice (named (outputs).identifier);
        ASSERT_TRUE (output != nullptr);

        for (const auto value : values)
            output->sendMessageNow (sysExCarrying (value));

        output->sendMessageNow (end);
        const auto carried = carriedValues (fromHostOnPair1.takeUpTo (end), values);
        EXPECT_EQ (carried, dataBytes) << "carried: " << describeValues (carried);
    }

    {
        SCOPED_TRACE ("from the controller");
        Inbox fromController;
        InputCollector collector (fromController);
        auto input = juce::MidiInput::openDevice (named (inputs).identifier, &collector);
        ASSERT_TRUE (input != nullptr);
        input->start();

        for (const auto value : values)
            ASSERT_TRUE (controller->getGadget().send (0, sysExCarrying (value)));

        ASSERT_TRUE (controller->getGadget().send (0, end));
        const auto carried = carriedValues (fromController.takeUpTo (end), values);
        EXPECT_EQ (carried, dataBytes) << "carried: " << describeValues (carried);
        input->stop();
    }
}

TEST_F (ControllerOnUsb, MonitorTrafficReachesTheDelegateInOrder)
{
    startDeviceController();
    ASSERT_TRUE (becomesConnected());

    std::vector<std::pair<juce::String, juce::MidiMessage>> sent;

    for (int round = 0; round < 20; ++round)
    {
        for (int port = 0; port < 2; ++port)
        {
            const auto channel = port + 1;

            for (const auto& message : { juce::MidiMessage::noteOn (channel, 60 + round, (juce::uint8) (10 + round)),
                                         juce::MidiMessage::controllerEvent (channel, 74, round * 6),
                                         juce::MidiMessage::midiClock(),
                                         juce::MidiMessage::noteOff (channel, 60 + round, (juce::uint8) 0) })
            {
                ASSERT_TRUE (controller->getGadget().send (port, message));
                sent.push_back ({ juce::String (port + 1), message });
            }
        }
    }

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return recorder.monitorMessages.size() >= sent.size(); }, 15000))
        << recorder.monitorMessages.size() << " of " << sent.size() << " messages arrived";

    for (const auto* source : { "1", "2" })
    {
        SCOPED_TRACE (juce::String ("monitor ") + source);
        std::vector<juce::MemoryBlock> expected, received;

        for (const auto& [from, message] : sent)
            if (from == source)
                expected.push_back (bytesOf (message));

        for (const auto& m : recorder.monitorMessages)
            if (m.source == source)
                received.push_back (bytesOf (m.message));

        EXPECT_EQ (received, expected);
    }

    EXPECT_EQ (recorder.monitorMessages.size(), sent.size());
}

// The controller answers with its largest message while the first monitor pair
// carries a SysEx dump of the user's other gear, the two in alternating pieces
// at the speed of the controller's USB port. The sequencer hands both over in
// pieces that interleave; each must arrive whole, and apart.
TEST_F (ControllerOnUsb, APresetAnswerAndAMonitorSysExInAlternatingPiecesBothArriveWholeAndApart)
{
    startDeviceController();
    ASSERT_TRUE (becomesConnected());

    const auto preset = makeLargePreset (1000);
    ASSERT_GE (preset.escaped.size(), (size_t) 140000);

    // Several kB of another maker's SysEx (the non-commercial id 7D).
    Bytes dump{ 0xF0, 0x7D, 0x10 };

    for (int i = 0; i < 6000; ++i)
        dump.push_back ((juce::uint8) ((i * 7) % 128));

    dump.push_back (0xF7);

    controller->withProtocol ([&] (ControllerProtocol& p) { p.presetJson = preset.escaped; });
    controller->interleaveNextLargeFrame (preset.escaped.size(), 0, dump);
    recorder.presets.clear();
    recorder.monitorMessages.clear();

    // A preset change on the controller: the device controller asks for the
    // preset, among others, and the controller answers.
    StderrCapture capture;
    controller->withProtocol ([] (ControllerProtocol& p) { p.sendPresetChange(); });

    ASSERT_TRUE (MessageLoop::runUntil ([this] { return ! recorder.presets.isEmpty(); }, 30000))
        << "no preset arrived; traces:\n"
        << capture.lines().joinIntoString ("\n");
    ASSERT_TRUE (MessageLoop::runUntil ([this] { return ! recorder.monitorMessages.empty(); }, 5000))
        << "nothing arrived on the monitor";
    MessageLoop::run (200);

    EXPECT_EQ (recorder.presets.size(), 1);
    EXPECT_TRUE (recorder.presets[0] == juce::String (preset.escaped))
        << recorder.presets[0].length() << " characters arrived of " << preset.escaped.size();
    EXPECT_EQ (device.getCurrentPresetName(), presetNameOutsideAscii);

    Model::Preset document;
    EXPECT_TRUE (document.importJson (recorder.presets[0]));
    EXPECT_EQ (document.getAllControls().size(), 1000);

    ASSERT_EQ (recorder.monitorMessages.size(), (size_t) 1);
    EXPECT_EQ (recorder.monitorMessages[0].source, "1");
    EXPECT_TRUE (bytesOf (recorder.monitorMessages[0].message) == bytesOf (dump))
        << describeDifference (bytesOf (dump), bytesOf (recorder.monitorMessages[0].message));

    EXPECT_FALSE (capture.text().contains ("MIDI in")) << capture.text();
}

TEST_F (ControllerOnUsb, APresetUploadOfOver100kBArrivesWholeAndTheAckClosesTheWindow)
{
    startDeviceController();
    ASSERT_TRUE (becomesConnected());

    const auto text = makeLargePreset();
    ASSERT_GE (text.file.size(), (size_t) 100000);
    const auto file = juce::File::createTempFile (".qpr");
    ASSERT_TRUE (file.replaceWithData (text.file.data(), text.file.size()));
    controller->resetProtocol();

    StderrCapture capture;
    PresetLoader job (file);
    CancelLater cancel (job, 30000);
    runPresetUpload (job);
    file.deleteFile();

    EXPECT_FALSE (cancel.pressed) << "no answer came: the window waited for Cancel";
    EXPECT_TRUE (capture.lines().contains ("Preset sent"));

    juce::MemoryOutputStream expected;
    expected.write ("\xF0\x00\x21\x45\x01\x01", 6);
    expected.write (text.escaped.data(), text.escaped.size());
    expected.writeByte ((char) 0xF7);

    const auto frames = controller->withProtocol ([] (ControllerProtocol& p) { return p.getReceivedFrames(); });
    const auto upload = std::find_if (frames.begin(),
                                      frames.end(),
                                      [] (const Bytes& f) { return f.size() > 6 && f[4] == 0x01 && f[5] == 0x01; });
    ASSERT_NE (upload, frames.end()) << "no whole upload arrived: " << controller->getControlBytesReceived()
                                     << " bytes of " << expected.getDataSize() << " reached the control pair";
    EXPECT_TRUE (bytesOf (*upload) == expected.getMemoryBlock())
        << describeDifference (expected.getMemoryBlock(), bytesOf (*upload));
}

TEST_F (ControllerOnUsb, TheFirmwareUpdateFlashesTheImageAndTheControllerComesBack)
{
    startDeviceController();
    ASSERT_TRUE (becomesConnected());

    StatusLog log (device);
    const auto image = makeFirmwareImage (400);
    const auto file = juce::File::createTempFile (".img");
    ASSERT_TRUE (file.replaceWithData (image.getData(), image.getSize()));
    controller->getGadget().getBootloader().clearReports();

    // As the application runs it: the request for update mode, then the job.
    deviceController->switchToUpdateMode();
    FirmwareUpdater job (file);
    int retries = 0;
    job.askToRetry = [&retries] { return ++retries < 3; };
    bool failed = false;
    job.onUpdateFailed = [&failed] { failed = true; };
    job.runThread (juce::Thread::Priority::normal);
    file.deleteFile();

    EXPECT_EQ (retries, 0) << "the bootloader did not show up within the job's first wait";
    EXPECT_FALSE (failed);

    const auto stored = controller->getGadget().getBootloader().getReports();
    ASSERT_EQ (stored.size(), (size_t) 401);

    for (int record = 0; record < 400; ++record)
        ASSERT_EQ (stored[(size_t) record], recordOf (image, record)) << "record " << record;

    EXPECT_TRUE (FunctionFsBootloader::isRebootReport (stored.back()));

    ASSERT_TRUE (becomesConnected (15000)) << "statuses: " << log.toString();
    EXPECT_EQ (controller->getGadget().getMode(), Mode::midi);

    // UpdateMode while the bootloader is there, then Connecting when the
    // controller's ports are opened again and NormalMode with its answers. A
    // tick that falls in the moment when one device has left the bus and the
    // other has not yet arrived reads Disconnected.
    auto statuses = log.statuses;
    statuses.erase (std::remove (statuses.begin(), statuses.end(), Status::Disconnected), statuses.end());
    EXPECT_EQ (statuses, (std::vector<Status>{ Status::UpdateMode, Status::Connecting, Status::NormalMode }))
        << log.toString();
}

TEST_F (ControllerOnUsb, UnpluggedDuringAPresetUploadTheJobEndsAndTheStatusSaysSo)
{
    startDeviceController();
    ASSERT_TRUE (becomesConnected());

    const auto text = makeLargePreset();
    const auto file = juce::File::createTempFile (".qpr");
    ASSERT_TRUE (file.replaceWithData (text.file.data(), text.file.size()));

    // The controller goes off the bus a moment after the upload has begun.
    juce::Timer::callAfterDelay (800, [] { controller->getGadget().switchToLater (Mode::unplugged); });

    StderrCapture capture;
    PresetLoader job (file);
    CancelLater cancel (job, 20000);
    runPresetUpload (job);
    file.deleteFile();

    EXPECT_FALSE (cancel.pressed) << "the window waited for Cancel";
    EXPECT_FALSE (capture.lines().contains ("Preset sent"));
    EXPECT_TRUE (capture.lines().contains ("Failed to send preset"));
    EXPECT_TRUE (MessageLoop::runUntil ([this] { return device.getConnectionStatus() == Status::Disconnected; }, 5000))
        << "status " << describe (device.getConnectionStatus());
    EXPECT_FALSE (deviceController->getActiveConnectionConfiguration().has_value());
}

TEST_F (ControllerOnUsb, UnpluggedDuringAFlashTheJobEndsAndTheStatusSaysSo)
{
    startDeviceController();
    ASSERT_TRUE (becomesConnected());

    const auto image = makeFirmwareImage (400);
    const auto file = juce::File::createTempFile (".img");
    ASSERT_TRUE (file.replaceWithData (image.getData(), image.getSize()));
    auto& bootloader = controller->getGadget().getBootloader();
    bootloader.clearReports();

    // The bootloader goes off the bus once it holds 50 records, and stays off.
    controller->getGadget().returnToMidiOnReboot = false;
    std::atomic<bool> unplugged{ false };
    std::thread unplugger (
        [&]
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 30000;

            while (bootloader.getReports().size() < 50 && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));

            unplugged = controller->getGadget().switchTo (Mode::unplugged);
        });

    deviceController->switchToUpdateMode();
    FirmwareUpdater job (file);
    job.askToRetry = [] { return false; };
    bool failed = false;
    job.onUpdateFailed = [&failed] { failed = true; };
    job.runThread (juce::Thread::Priority::normal);
    unplugger.join();
    controller->getGadget().returnToMidiOnReboot = true;
    file.deleteFile();

    ASSERT_TRUE (unplugged);
    EXPECT_TRUE (failed) << "the job did not tell the user that the image was not written";
    const auto stored = bootloader.getReports();
    EXPECT_GE (stored.size(), (size_t) 50);
    EXPECT_LT (stored.size(), (size_t) 400);

    for (size_t record = 0; record < stored.size(); ++record)
        ASSERT_EQ (stored[record], recordOf (image, (int) record)) << "record " << record;

    EXPECT_TRUE (MessageLoop::runUntil ([this] { return device.getConnectionStatus() == Status::Disconnected; }, 5000))
        << "status " << describe (device.getConnectionStatus());
}

// Any program on the computer may send one long SysEx event straight to the
// application's input for a monitor pair, by its address: the sequencer hands
// it over as one event, not in the pieces that a USB port's bridge makes. It
// must arrive whole, without the input thread spinning, and the link goes on.
TEST_F (ControllerOnUsb, ALongSysExSentAsOneEventToAMonitorInputArrivesWholeAndTheLinkGoesOn)
{
    startDeviceController();
    ASSERT_TRUE (becomesConnected());

    SequencerPeer peer;
    ASSERT_TRUE (peer.isOpen()) << "no client of our own on the sequencer";
    const auto open = deviceController->getActiveConnectionConfiguration();
    ASSERT_TRUE (open.has_value() && open->monitor1.has_value());
    const auto monitor1 = SequencerPeer::Address::fromIdentifier (open->monitor1->inputPort.identifier);
    ASSERT_TRUE (monitor1.has_value());

    // The application's input for monitor pair 1: what reads the controller's port.
    const auto readers = peer.getReaders (*monitor1);
    ASSERT_EQ (readers.size(), (size_t) 1);

    const auto sysEx = makeSysEx (20000, 3);
    recorder.monitorMessages.clear();
    const auto idle = ProcessCpuTime::during ([] { MessageLoop::run (3000); });

    StderrCapture capture;
    ASSERT_EQ (peer.sendSysex (readers[0], sysEx.data(), sysEx.size()), 0);
    const auto arrived = MessageLoop::runUntil ([this] { return ! recorder.monitorMessages.empty(); }, 15000);

    // A thread that spins on an event it cannot read takes a whole core.
    const auto afterwards = ProcessCpuTime::during ([] { MessageLoop::run (3000); });
    EXPECT_LT (afterwards, idle + 1.0) << "CPU seconds in 3 s: " << afterwards << " after the event, " << idle
                                       << " before it";

    ASSERT_TRUE (arrived) << "the SysEx did not reach the monitor; traces:\n" << capture.text();
    ASSERT_EQ (recorder.monitorMessages.size(), (size_t) 1);
    EXPECT_EQ (recorder.monitorMessages[0].source, "1");
    EXPECT_TRUE (bytesOf (recorder.monitorMessages[0].message) == bytesOf (sysEx))
        << describeDifference (bytesOf (sysEx), bytesOf (recorder.monitorMessages[0].message));

    recorder.presets.clear();
    controller->withProtocol ([] (ControllerProtocol& p) { p.sendPresetChange(); });
    EXPECT_TRUE (MessageLoop::runUntil ([this] { return ! recorder.presets.isEmpty(); }, 15000))
        << "the preset change brought no preset; traces:\n"
        << capture.text();
    EXPECT_FALSE (capture.text().contains ("MIDI in")) << capture.text();
}

// The controller unplugged and plugged in again between two of the device
// controller's checks comes back under the same sequencer identifiers; the
// link's connections went with the old ports all the same. Replugs are
// repeated until one falls between two checks (no check saw the ports absent,
// the identifiers are the same before and after); then the link must work: a
// preset-change event brings the preset.
TEST_F (ControllerOnUsb, AfterAQuickReplugBetweenTwoChecksAPresetChangeStillBringsThePreset)
{
    ListingLog ports;
    const MidiPortAccess::ScopedUse use (ports);
    startDeviceController();
    ASSERT_TRUE (becomesConnected());

    const auto linkIsOnListedPorts = [&]
    {
        const auto open = deviceController->getActiveConnectionConfiguration();

        if (! open.has_value() || device.getConnectionStatus() != Status::NormalMode)
            return false;

        const auto listed = controllerIdentifiersListed();
        const juce::Array<juce::MidiDeviceInfo> openPorts{ open->control.inputPort,   open->control.outputPort,
                                                           open->monitor1->inputPort, open->monitor1->outputPort,
                                                           open->monitor2->inputPort, open->monitor2->outputPort };
        return listed.isNotEmpty() && controllerIdentifiers (openPorts) == listed;
    };

    juce::StringArray attempts;
    bool fellBetweenChecks = false;

    for (int attempt = 1; attempt <= 20 && ! fellBetweenChecks; ++attempt)
    {
        // The link is on the controller's ports as they are now.
        ASSERT_TRUE (MessageLoop::runUntil (linkIsOnListedPorts, 20000)) << attempts.joinIntoString ("\n");
        const auto before = controllerIdentifiersListed();

        // Each replug begins shortly after a check, a little later each time:
        // the host takes most of a second to find the controller again, so
        // only a replug that begins right after a check fits before the next.
        const auto listed = ports.getNumListings();
        ASSERT_TRUE (MessageLoop::runUntil ([&] { return ports.getNumListings() > listed; }, 5000));
        const auto delay = ((attempt - 1) % 4) * 30;
        MessageLoop::run (delay);
        ports.takeListings();

        // Off the bus and on again at once (the gadget waits a moment between),
        // and found again by the host as a new USB device.
        const auto usbDevice = controllerUsbDevice();
        ASSERT_TRUE (controller->getGadget().switchTo (Mode::unplugged));
        ASSERT_TRUE (controller->getGadget().switchTo (Mode::midi));
        ASSERT_TRUE (MessageLoop::runUntil (
            [&] {
                return controllerUsbDevice().isNotEmpty() && controllerUsbDevice() != usbDevice
                    && ControllerPorts::allListed();
            },
            15000))
            << "the controller did not come back as a new USB device";

        const auto after = controllerIdentifiersListed();
        const auto listings = ports.takeListings();
        fellBetweenChecks =
            after == before && std::all_of (listings.begin(), listings.end(), [&] (auto& l) { return l == before; });
        attempts.add ("replug " + juce::String (attempt) + " " + juce::String (delay) + " ms after a check: " + before
                      + " -> " + after + ", checks saw [" + listings.joinIntoString ("|") + "]");
    }

    ASSERT_TRUE (fellBetweenChecks) << "no replug fell between two checks:\n" << attempts.joinIntoString ("\n");
    juce::Logger::outputDebugString (attempts.joinIntoString ("\n"));

    // Whatever the link does about it, it has done within a few checks; a link
    // that opens again asks for the device info again.
    controller->withProtocol ([] (ControllerProtocol& p) { p.clearReceivedFrames(); });
    MessageLoop::runUntil (
        [&]
        { return controller->withProtocol ([] (ControllerProtocol& p) { return p.countRequests (0x02, 0x7F); }) > 0; },
        5000);
    ASSERT_TRUE (becomesConnected());
    ASSERT_TRUE (MessageLoop::runPosted());

    StderrCapture capture;
    recorder.presets.clear();
    controller->withProtocol ([] (ControllerProtocol& p) { p.sendPresetChange(); });
    EXPECT_TRUE (MessageLoop::runUntil ([this] { return ! recorder.presets.isEmpty(); }, 15000))
        << "the preset change brought no preset after " << attempts.joinIntoString ("\n") << "\ntraces:\n"
        << capture.text();

    // The sequencer's notices about the ports that went are no MIDI messages.
    EXPECT_TRUE (recorder.monitorMessages.empty())
        << recorder.monitorMessages.size() << " messages reached the monitor, the first "
        << Midi::getMidiMessageDescription (recorder.monitorMessages.front().message);
}
