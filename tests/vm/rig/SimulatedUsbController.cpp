/*
 * Joins the gadget's MIDI byte traffic to a ControllerProtocol. Bytes from the host on the control
 * pair go into the protocol under lock. The protocol's frames come back through sendFrame to the
 * same pair, either whole or cut and alternated with another pair's bytes when a one-shot
 * interleaving is armed. lock guards the protocol and interleavingLock the armed interleaving;
 * where both are held, lock is taken first. wire() has to run after every replacement of the
 * protocol, since a fresh ControllerProtocol has no callbacks.
 */
#include "rig/SimulatedUsbController.h"

SimulatedUsbController::SimulatedUsbController()
{
    wire();
    gadget.onMidiBytes = [this] (int port, const juce::uint8* data, size_t size) { handleBytes (port, data, size); };
}

bool SimulatedUsbController::setUp() { return gadget.setUp(); }

void SimulatedUsbController::resetProtocol()
{
    const std::lock_guard<std::mutex> guard (lock);
    // The new protocol has no callbacks, so wire() runs again; the byte count and any armed
    // interleaving are cleared with it.
    protocol = ControllerProtocol{};
    controlBytesReceived = 0;
    wire();

    const std::lock_guard<std::mutex> interleavingGuard (interleavingLock);
    interleaving.reset();
}

void SimulatedUsbController::wire()
{
    protocol.sendFrame = [this] (const ControllerProtocol::Bytes& frame) { sendFrame (frame); };

    // The switch runs on the gadget's own thread, after this request's
    // handling has returned: the MIDI device goes off the bus under it.
    protocol.onUpdateModeRequested = [this] { gadget.switchToLater (ControllerGadget::Mode::bootloader); };
}

void SimulatedUsbController::handleBytes (int port, const juce::uint8* data, size_t size)
{
    if (port == controlPort)
    {
        const std::lock_guard<std::mutex> guard (lock);
        controlBytesReceived += size;
        // receiveBytes may answer at once through sendFrame, which then runs on this reader thread
        // with lock held.
        protocol.receiveBytes (data, size);
    }
    else if (onMonitorBytes != nullptr)
    {
        onMonitorBytes (port, data, size);
    }
}

void SimulatedUsbController::interleaveNextLargeFrame (size_t minimumSize,
                                                       int otherPort,
                                                       ControllerProtocol::Bytes other,
                                                       size_t pieceSize)
{
    const std::lock_guard<std::mutex> guard (interleavingLock);
    // A pieceSize of 0 becomes 1, so the send loop always advances.
    interleaving = Interleaving{ minimumSize, otherPort, std::move (other), juce::jmax ((size_t) 1, pieceSize) };
}

void SimulatedUsbController::sendFrame (const ControllerProtocol::Bytes& frame)
{
    std::optional<Interleaving> with;

    {
        const std::lock_guard<std::mutex> guard (interleavingLock);

        // Smaller frames go out whole and leave the interleaving armed; the first frame large
        // enough takes and disarms it, so only one frame is interleaved.
        if (interleaving.has_value() && frame.size() >= interleaving->minimumSize)
            with = std::exchange (interleaving, std::nullopt);
    }

    const auto sent =
        with.has_value() ? sendInterleaved (frame, *with) : gadget.send (controlPort, frame.data(), frame.size());

    if (! sent)
        juce::Logger::outputDebugString ("simulated controller: a frame of " + juce::String ((int) frame.size())
                                         + " bytes did not leave");
}

bool SimulatedUsbController::sendInterleaved (const ControllerProtocol::Bytes& frame, const Interleaving& with)
{
    // A full-speed USB MIDI port: 48 bytes a millisecond, for all pairs together.
    constexpr double bytesPerMillisecond = 48.0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    size_t sentTotal = 0;

    const auto sendPiece = [&] (int port, const ControllerProtocol::Bytes& bytes, size_t offset)
    {
        const auto size = juce::jmin (with.pieceSize, bytes.size() - offset);
        // A piece is due once all earlier bytes of both pairs would have passed at 48 bytes a
        // millisecond: after 256 + 256 bytes, the next piece waits until about 10.7 ms after
        // start.
        const auto due = start + (double) sentTotal / bytesPerMillisecond;
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (due > now)
            std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (due - now));

        sentTotal += size;
        return gadget.send (port, bytes.data() + offset, size);
    };

    // Runs to the longer of the two, the frame's piece first at each offset. Frame 600 bytes,
    // other 300, pieces 256: offsets 0, 256 and 512, the last sending only the frame's final 88
    // bytes.
    for (size_t offset = 0; offset < juce::jmax (frame.size(), with.other.size()); offset += with.pieceSize)
    {
        // The first piece that fails ends the send, leaving the rest of both unsent.
        if (offset < frame.size() && ! sendPiece (controlPort, frame, offset))
            return false;

        if (offset < with.other.size() && ! sendPiece (with.otherPort, with.other, offset))
            return false;
    }

    return true;
}
