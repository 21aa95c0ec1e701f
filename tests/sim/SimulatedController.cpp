/*
 * Puts a ControllerProtocol behind the control port pair of the in-memory ports. Frames the
 * protocol sends are injected into the control input, and bytes the host sends on the control
 * output reach the protocol through a send observer registered in the constructor. plug lists the
 * three port pairs and unplug removes them. The atomic plugged flag gates both directions and the
 * monitor sends, so nothing flows while unplugged. The destructor removes the observer before
 * unplugging, so the observer, which captures this, is not called after destruction.
 */
#include "sim/SimulatedController.h"

SimulatedController::SimulatedController (InMemoryMidiPorts& portsToUse, int clientNumber)
    : ports (portsToUse), client (clientNumber)
{
    logic.sendFrame = [this] (const ControllerProtocol::Bytes& frame)
    {
        // A frame is dropped while unplugged, and so is an empty one, which would give MidiMessage
        // no bytes to build from.
        if (plugged && ! frame.empty())
            ports.inject (getControlIdentifier(), juce::MidiMessage (frame.data(), (int) frame.size()));
    };

    // The observer sees sends on every port, so only those on this controller's control identifier
    // go to the protocol; the returned id is kept so the destructor can remove it.
    observerId = ports.addSendObserver (
        [this] (const juce::String& identifier, const juce::uint8* bytes, int numBytes)
        {
            if (plugged && identifier == getControlIdentifier())
                logic.receiveBytes (bytes, (size_t) numBytes);
        });
}

SimulatedController::~SimulatedController()
{
    ports.removeSendObserver (observerId);
    unplug();
}

void SimulatedController::plug()
{
    if (plugged)
        return;

    ports.addPort (monitor1Name, getMonitorIdentifier (1));
    ports.addPort (monitor2Name, getMonitorIdentifier (2));
    ports.addPort (controlName, getControlIdentifier());
    plugged = true;
}

void SimulatedController::unplug()
{
    if (! plugged)
        return;

    // The flag is cleared before the devices are removed, so sends that race with the removal are
    // already dropped by both lambdas.
    plugged = false;

    for (const auto& identifier : { getMonitorIdentifier (1), getMonitorIdentifier (2), getControlIdentifier() })
        ports.removeDevice (identifier);
}

juce::String SimulatedController::getControlIdentifier() const { return juce::String (client) + "-2"; }

juce::String SimulatedController::getMonitorIdentifier (int monitor) const
{
    jassert (monitor == 1 || monitor == 2);
    // With the default client 24, monitor 1 is "24-0", monitor 2 is "24-1", and the control pair
    // is "24-2".
    return juce::String (client) + "-" + juce::String (monitor - 1);
}

Midi::DevicePortsDescriptor SimulatedController::getPortsDescriptor() const
{
    Midi::DevicePortsDescriptor descriptor;
    // Each pair is one identifier used for both directions, so input and output share name and
    // identifier.
    descriptor.controlInputPort = descriptor.controlOutputPort = { controlName, getControlIdentifier() };
    descriptor.monitor1InputPort = descriptor.monitor1OutputPort = { monitor1Name, getMonitorIdentifier (1) };
    descriptor.monitor2InputPort = descriptor.monitor2OutputPort = { monitor2Name, getMonitorIdentifier (2) };
    return descriptor;
}

void SimulatedController::sendNoteOn (int monitor, int channel, int note, juce::uint8 velocity)
{
    sendOnMonitor (monitor, juce::MidiMessage::noteOn (channel, note, velocity));
}

void SimulatedController::sendController (int monitor, int channel, int controller, int value)
{
    sendOnMonitor (monitor, juce::MidiMessage::controllerEvent (channel, controller, value));
}

void SimulatedController::sendOnMonitor (int monitor, const juce::MidiMessage& message)
{
    if (plugged)
        ports.inject (getMonitorIdentifier (monitor), message);
}

// These use client numbers of their own and belong to no controller, which is why the function is
// static.
void SimulatedController::addForeignDevices (InMemoryMidiPorts& ports)
{
    ports.addPort ("Midi Through Port-0", "14-0");
    ports.addPort ("Other Synth MIDI 1", "28-0");
}
