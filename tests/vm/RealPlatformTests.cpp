// Runs inside the test machine: the controller is a USB gadget on the dummy
// host controller, and the application's side is the real one (the framework's
// ALSA sequencer MIDI devices, libusb-0.1 on the kernel's USB stack).

#include "rig/ControllerGadget.h"
#include "rig/ControllerPorts.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <usb.h>

#include <mutex>
#include <optional>

namespace
{
using Mode = ControllerGadget::Mode;

// Messages collected from other threads, read on the message thread.
class Inbox
{
public:
    // Called from the framework's MIDI input threads and from the gadget's callback; the lock
    // keeps messages from all sources in one list in the order they arrived.
    void add (int port, const juce::MidiMessage& message)
    {
        const std::lock_guard<std::mutex> guard (lock);
        messages.push_back ({ port, message });
    }

    // Turns the message loop until `count` messages from `port` are in, or the timeout passes,
    // then returns every message from that port in arrival order. It may return fewer or more than
    // `count`, and expectSameMessages reports a wrong count. The result of runUntil is not checked
    // here.
    std::vector<juce::MidiMessage> takeFrom (int port, size_t count, int timeoutMilliseconds = 10000)
    {
        MessageLoop::runUntil ([&] { return countFrom (port) >= count; }, timeoutMilliseconds);

        // The lock is taken only after the wait, because countFrom takes the same lock on each
        // poll, and a std::mutex that is locked twice by one thread deadlocks.
        const std::lock_guard<std::mutex> guard (lock);
        std::vector<juce::MidiMessage> taken;

        for (const auto& [from, message] : messages)
            if (from == port)
                taken.push_back (message);

        // Drops the messages from every port, not only from this one, so nothing left over from
        // one port's traffic counts toward the next port's check.
        messages.clear();
        return taken;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        messages.clear();
    }

private:
    size_t countFrom (int port)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return (size_t) std::count_if (messages.begin(),
                                       messages.end(),
                                       [port] (const auto& m) { return m.first == port; });
    }

    std::mutex lock;
    std::vector<std::pair<int, juce::MidiMessage>> messages;
};

// Tags each incoming message with the port it was opened for, so that one Inbox can tell several
// inputs apart.
class InputCollector : public juce::MidiInputCallback
{
public:
    InputCollector (Inbox& i, int p) : inbox (i), port (p) {}

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        inbox.add (port, message);
    }

private:
    Inbox& inbox;
    const int port;
};

// Body bytes are masked to seven bits because SysEx data bytes must stay below 0x80. For example,
// seed 2 and i = 20 give (140 + 2) & 0x7F = 14. createSysExMessage adds the F0 and F7 framing
// around the body.
juce::MidiMessage makeSysEx (int size, int seed)
{
    juce::MemoryBlock body ((size_t) size);

    for (int i = 0; i < size; ++i)
        body[(size_t) i] = (char) ((i * 7 + seed) & 0x7F);

    return juce::MidiMessage::createSysExMessage (body.getData(), size);
}

// The channel is port + 1, so port 0 uses channel 1. The SysEx is seeded with the port number, so
// its payload and size differ from port to port, and a message that goes out on the wrong port
// fails the byte comparison.
std::vector<juce::MidiMessage> makeTraffic (int port, int sysExSize)
{
    return { makeSysEx (sysExSize, port),
             juce::MidiMessage::noteOn (port + 1, 60, (juce::uint8) 100),
             juce::MidiMessage::controllerEvent (port + 1, 7, 64),
             juce::MidiMessage::midiClock(),
             juce::MidiMessage::noteOff (port + 1, 60, (juce::uint8) 0) };
}

// For each message, gives its size, its first eight bytes at most and its last byte, so a
// truncated or merged SysEx shows up in its length and in its end byte.
juce::String describe (const std::vector<juce::MidiMessage>& messages)
{
    juce::StringArray lines;

    for (const auto& m : messages)
        lines.add (juce::String (m.getRawDataSize())
                   + " bytes: " + juce::String::toHexString (m.getRawData(), juce::jmin (m.getRawDataSize(), 8))
                   + " ... " + juce::String::toHexString (m.getRawData() + m.getRawDataSize() - 1, 1));

    return lines.joinIntoString ("\n");
}

// What the sequencer and the raw MIDI devices say about themselves (pools,
// cells in use, allocation failures, overruns): where a lost message went.
juce::String describeSoundState()
{
    juce::String state = ConfigFsGadget::readAttribute (juce::File ("/proc/asound/seq/clients")) + "\n";

    for (const auto& card : juce::File ("/proc/asound").findChildFiles (juce::File::findDirectories, false, "card*"))
        for (const auto& midi : card.findChildFiles (juce::File::findFiles, false, "midi*"))
            state << midi.getFullPathName() << ":\n" << ConfigFsGadget::readAttribute (midi) << "\n";

    return state;
}

// The count is asserted first so that the loop below never indexes past the end of `received`.
// Messages are compared by their raw bytes only, so timestamps play no part.
void expectSameMessages (const std::vector<juce::MidiMessage>& sent, const std::vector<juce::MidiMessage>& received)
{
    ASSERT_EQ (received.size(), sent.size()) << "sent:\n"
                                             << describe (sent) << "\nreceived:\n"
                                             << describe (received) << "\n"
                                             << describeSoundState();

    for (size_t i = 0; i < sent.size(); ++i)
    {
        SCOPED_TRACE ("message " + std::to_string (i));
        EXPECT_EQ (juce::MemoryBlock (received[i].getRawData(), (size_t) received[i].getRawDataSize()),
                   juce::MemoryBlock (sent[i].getRawData(), (size_t) sent[i].getRawDataSize()));
    }
}

// The bootloader as the firmware writer meets it, through libusb-0.1.
struct UsbBootloader
{
    ~UsbBootloader()
    {
        if (handle != nullptr)
            usb_close (handle);
    }

    // Called again and again from runUntil until it succeeds. Each call scans the buses afresh, so
    // a bootloader that enumerates later is found. A kernel driver bound to interface 0 is
    // detached, because otherwise claiming the interface fails.
    bool open()
    {
        usb_init();
        usb_find_busses();
        usb_find_devices();

        for (auto* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
            for (auto* device = bus->devices; device != nullptr; device = device->next)
                if (device->descriptor.idVendor == 0x16C0 && device->descriptor.idProduct == 0x0478)
                    handle = usb_open (device);

        if (handle == nullptr)
            return false;

        char driver[64];

        if (usb_get_driver_np (handle, 0, driver, sizeof (driver)) == 0)
            usb_detach_kernel_driver_np (handle, 0);

        return usb_claim_interface (handle, 0) == 0;
    }

    // An HID SET_REPORT class request: 0x21 is host-to-device, class, interface recipient; 0x09 is
    // SET_REPORT; 0x0200 is report type Output with report ID 0, on interface 0. The timeout is
    // 2000 ms. It succeeds only when every byte was transferred.
    bool setReport (juce::MemoryBlock report)
    {
        return usb_control_msg (handle,
                                0x21,
                                0x09,
                                0x0200,
                                0,
                                static_cast<char*> (report.getData()),
                                (int) report.getSize(),
                                2000)
            == (int) report.getSize();
    }

    usb_dev_handle* handle = nullptr;
};
} // namespace

// One gadget serves the whole suite. Before each test, SetUp brings it back to MIDI mode and waits
// until the framework lists its ports, because a test such as the bootloader one leaves it in
// another mode.
class RealPlatform : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gadget = std::make_unique<ControllerGadget>();
        // Messages that the host sends to the controller land in fromHost, tagged with their port.
        gadget->onMidiMessage = [] (int port, const juce::MidiMessage& message) { fromHost.add (port, message); };
        ready = gadget->setUp();
    }

    static void TearDownTestSuite() { gadget.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (ready) << "the controller's gadgets could not be built";
        ASSERT_TRUE (gadget->switchTo (Mode::midi));
        ASSERT_TRUE (MessageLoop::runUntil (ControllerPorts::allListed, 15000))
            << "the framework does not list the controller's ports";
        // Cleared only after the ports are listed, so that anything delivered while the controller
        // was coming up does not count in the test.
        fromHost.clear();
    }

    static inline std::unique_ptr<ControllerGadget> gadget;
    static inline bool ready = false;
    static inline Inbox fromHost;
};

TEST_F (RealPlatform, TheFrameworkListsEachOfTheControllersPortPairsOnceInPortOrder)
{
    const auto inputs = juce::MidiInput::getAvailableDevices();
    const auto outputs = juce::MidiOutput::getAvailableDevices();
    juce::String client;

    // Each port must be listed exactly once as an input and once as an output, under its own name.
    for (int port = 0; port < ControllerGadget::numPorts; ++port)
    {
        SCOPED_TRACE (ControllerPorts::name (port));

        for (const auto* devices : { &inputs, &outputs })
        {
            const auto named = std::count_if (devices->begin(),
                                              devices->end(),
                                              [&] (const auto& d) { return d.name == ControllerPorts::name (port); });
            EXPECT_EQ (named, 1);

            // Identifiers are "client-port"; the three pairs are ports 0, 1, 2 of one client.
            const auto identifier = ControllerPorts::find (*devices, ControllerPorts::name (port))->identifier;
            EXPECT_EQ (identifier.fromFirstOccurrenceOf ("-", false, false), juce::String (port));

            // The first identifier seen fixes the client number, and every identifier after it
            // must carry the same one.
            if (client.isEmpty())
                client = identifier.upToFirstOccurrenceOf ("-", false, false);

            EXPECT_EQ (identifier.upToFirstOccurrenceOf ("-", false, false), client);
        }
    }
}

TEST_F (RealPlatform, MessagesCrossEachPortPairIntactInBothDirections)
{
    Inbox fromController;

    for (int port = 0; port < ControllerGadget::numPorts; ++port)
    {
        SCOPED_TRACE (ControllerPorts::name (port));
        const auto inputInfo =
            ControllerPorts::find (juce::MidiInput::getAvailableDevices(), ControllerPorts::name (port));
        const auto outputInfo =
            ControllerPorts::find (juce::MidiOutput::getAvailableDevices(), ControllerPorts::name (port));
        ASSERT_TRUE (inputInfo && outputInfo);

        // Declared before `input`, so it is destroyed after `input`, and the open device never
        // calls back into a dead collector.
        InputCollector collector (fromController, port);
        auto input = juce::MidiInput::openDevice (inputInfo->identifier, &collector);
        auto output = juce::MidiOutput::openDevice (outputInfo->identifier);
        ASSERT_TRUE (input != nullptr && output != nullptr);
        input->start();

        // SysEx sizes of 1000, 1100 and 1200 bytes keep each port's traffic distinct. The
        // controller-to-host direction uses a larger 3000-byte SysEx.
        const auto toController = makeTraffic (port, 1000 + 100 * port);

        for (const auto& message : toController)
            output->sendMessageNow (message);

        {
            SCOPED_TRACE ("to the controller");
            expectSameMessages (toController, fromHost.takeFrom (port, toController.size()));
        }

        const auto toHost = makeTraffic (port, 3000);

        for (const auto& message : toHost)
            ASSERT_TRUE (gadget->send (port, message));

        {
            SCOPED_TRACE ("from the controller");
            expectSameMessages (toHost, fromController.takeFrom (port, toHost.size()));
        }
        input->stop();
    }
}

TEST_F (RealPlatform, TheBootloaderKeepsEveryReportAndTheRebootReportBringsTheControllerBack)
{
    gadget->getBootloader().clearReports();
    ASSERT_TRUE (gadget->switchTo (Mode::bootloader));
    // In bootloader mode the controller's MIDI ports disappear from the framework's list.
    EXPECT_TRUE (MessageLoop::runUntil (ControllerPorts::noneListed, 10000));

    UsbBootloader bootloader;
    // Retried because the bootloader takes time to enumerate on the bus after the switch.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return bootloader.open(); }, 10000))
        << "no USB device 16C0:0478 to claim";

    std::vector<juce::MemoryBlock> sent;

    for (int record = 0; record < 300; ++record)
    {
        juce::MemoryBlock report ((size_t) FunctionFsBootloader::reportSize);

        for (size_t i = 0; i < report.getSize(); ++i)
            report[i] = (char) (record * 31 + (int) i * 7 + (int) (i >> 8));

        ASSERT_TRUE (bootloader.setReport (report)) << "record " << record;
        sent.push_back (report);
    }

    // The reboot report is all zeros except for three leading 0xFF bytes. It is checked against
    // isRebootReport before sending, so a failure below concerns the transfer and not the report's
    // layout.
    juce::MemoryBlock reboot ((size_t) FunctionFsBootloader::reportSize, true);
    reboot.fillWith (0);
    std::fill_n (static_cast<char*> (reboot.getData()), 3, (char) 0xFF);
    ASSERT_TRUE (FunctionFsBootloader::isRebootReport (reboot));
    ASSERT_TRUE (bootloader.setReport (reboot));
    sent.push_back (reboot);

    // The host's transfer ends with the data stage; the bootloader stores it a moment later.
    MessageLoop::runUntil ([&] { return gadget->getBootloader().getReports().size() >= sent.size(); }, 2000);
    const auto stored = gadget->getBootloader().getReports();
    // The count is asserted before the per-record comparison, so `stored[i]` stays in range.
    ASSERT_EQ (stored.size(), sent.size());

    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ (stored[i], sent[i]) << "record " << i;

    // The reboot report must make the gadget return to MIDI mode, and the framework must list its
    // ports again.
    EXPECT_TRUE (
        MessageLoop::runUntil ([] { return gadget->getMode() == Mode::midi && ControllerPorts::allListed(); }, 15000))
        << "the controller did not come back after the reboot report";
}
