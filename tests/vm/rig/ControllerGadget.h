#pragma once

#include "rig/ConfigFsGadget.h"
#include "rig/FunctionFsBootloader.h"
#include "rig/GadgetMidiPort.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The controller as the guest's USB host meets it: either its MIDI device
// (product "Quorvel Controller", three port pairs that the host's sequencer
// names "... MIDI 1", "... MIDI 2" and "... MIDI 3") or its firmware bootloader
// (HID, vendor 0x16C0, product 0x0478), never both, switched the way the real
// controller switches: the one goes off the bus, the other comes on.
//
// Switches run one after the other on the gadget's own thread. switchTo() waits
// for its switch; switchToLater() does not, and is the one to call from the
// gadget's callbacks (a request that arrives on a MIDI port, the reboot report).
class ControllerGadget
{
public:
    enum class Mode
    {
        unplugged,
        midi,
        bootloader
    };

    static constexpr int numPorts = 3;

    ControllerGadget();
    ~ControllerGadget();

    // Called on a port's reader thread for every message that the host sends to
    // port pair `port` (0, 1 or 2: the sequencer's "MIDI 1" to "MIDI 3"). Set it
    // before setUp().
    std::function<void (int port, const juce::MidiMessage&)> onMidiMessage;

    // The same, as the bytes came, before they are cut into messages.
    std::function<void (int port, const juce::uint8* data, size_t size)> onMidiBytes;

    // When set, the reboot report takes the bootloader off the bus and brings the
    // MIDI device back, after `rebootMilliseconds`, as the real controller does.
    bool returnToMidiOnReboot = true;
    int rebootMilliseconds = 200;

    // Builds both gadgets and starts the bootloader's server; nothing is on the
    // bus yet. Needs configfs mounted and the gadget modules loaded.
    bool setUp();

    bool switchTo (Mode mode);
    void switchToLater (Mode mode);
    Mode getMode() const;

    // The controller's side of port pair `port`; false when the MIDI device is
    // not on the bus or the port is gone.
    bool send (int port, const juce::MidiMessage& message);
    bool send (int port, const void* data, size_t size);

    FunctionFsBootloader& getBootloader() { return bootloader; }

private:
    struct Request
    {
        Mode mode;
        int delayMilliseconds;
    };

    juce::int64 request (Mode mode, int delayMilliseconds);
    void runSwitches();
    bool apply (Mode target);
    bool openPorts();
    void closePorts();

    std::unique_ptr<ConfigFsGadget> midiGadget, bootloaderGadget;
    FunctionFsBootloader bootloader;
    std::unique_ptr<GadgetMidiPort> ports[numPorts];

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Request> requests;
    Mode mode = Mode::unplugged; // what is on the bus; written by the switcher thread only
    juce::int64 requested = 0, done = 0;
    bool quitting = false;
    std::thread switcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerGadget)
};
