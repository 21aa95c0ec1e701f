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
    protocol = ControllerProtocol{};
    controlBytesReceived = 0;
    wire();
}

void SimulatedUsbController::wire()
{
    protocol.sendFrame = [this] (const ControllerProtocol::Bytes& frame)
    {
        if (! gadget.send (controlPort, frame.data(), frame.size()))
            juce::Logger::outputDebugString ("simulated controller: a frame of " + juce::String ((int) frame.size())
                                             + " bytes did not leave");
    };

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
        protocol.receiveBytes (data, size);
    }
    else if (onMonitorBytes != nullptr)
    {
        onMonitorBytes (port, data, size);
    }
}
