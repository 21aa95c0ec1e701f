#pragma once

#include "rig/ControllerGadget.h"
#include "sim/ControllerProtocol.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// The simulated controller on real USB: the controller's gadget, with the
// protocol logic of ControllerProtocol behind its control port pair (the
// sequencer's "... MIDI 3"). The bytes that the host sends on that pair are
// handed to the protocol as they arrive; the protocol's frames go out on the
// same pair. A request for update mode takes the MIDI device off the bus and
// puts the bootloader on, as the real controller does.
//
//   SimulatedUsbController controller;
//   controller.setUp();
//   controller.getGadget().switchTo (ControllerGadget::Mode::midi);
//   controller.withProtocol ([] (ControllerProtocol& p) { p.setUploadAnswer (...); });
//   controller.getGadget().send (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
class SimulatedUsbController
{
public:
    static constexpr int controlPort = 2;

    SimulatedUsbController();

    // Called on a port's reader thread with the bytes that the host sends on
    // one of the two monitor pairs (port 0 or 1), as they came. Set it before
    // setUp().
    std::function<void (int port, const juce::uint8* data, size_t size)> onMonitorBytes;

    bool setUp();

    ControllerGadget& getGadget() { return gadget; }

    // Runs `use` on the protocol under the lock that the control port's reader
    // takes too, so that the test and the host's requests never meet inside it.
    template <typename Use>
    auto withProtocol (Use&& use)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return use (protocol);
    }

    // A protocol as new (default answers, nothing received), wired as before.
    void resetProtocol();

    // How many bytes the control pair has taken in since the last reset: what
    // arrived of a message that never came whole.
    size_t getControlBytesReceived() const { return controlBytesReceived; }

    // The next frame of `minimumSize` bytes or more that the protocol sends
    // leaves in pieces of `pieceSize` bytes that alternate with the pieces of
    // `other` on port pair `otherPort`, its first piece first: the controller
    // answering while a monitor pair carries a SysEx of the user's other gear.
    // The two together go no faster than the controller's full-speed USB port
    // carries them, since all its pairs share it.
    void interleaveNextLargeFrame (size_t minimumSize,
                                   int otherPort,
                                   ControllerProtocol::Bytes other,
                                   size_t pieceSize = 256);

private:
    struct Interleaving
    {
        size_t minimumSize;
        int otherPort;
        ControllerProtocol::Bytes other;
        size_t pieceSize;
    };

    void wire();
    void handleBytes (int port, const juce::uint8* data, size_t size);
    void sendFrame (const ControllerProtocol::Bytes& frame);
    bool sendInterleaved (const ControllerProtocol::Bytes& frame, const Interleaving& with);

    std::mutex lock;
    std::atomic<size_t> controlBytesReceived{ 0 };
    ControllerProtocol protocol;
    std::mutex interleavingLock;
    std::optional<Interleaving> interleaving;
    ControllerGadget gadget; // last: its threads stop before the protocol goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedUsbController)
};
