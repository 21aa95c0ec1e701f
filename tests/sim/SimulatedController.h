#pragma once

#include "device/Midi.h"
#include "doubles/InMemoryMidiPorts.h"
#include "sim/ControllerProtocol.h"

// A controller on the in-memory ports: its three port pairs (each one input
// and one output under one identifier, "<client>-0" monitor pair 1,
// "<client>-1" monitor pair 2, "<client>-2" the control pair), with the
// protocol logic of ControllerProtocol behind the control pair.
//
//   InMemoryMidiPorts ports;
//   MidiPortAccess::ScopedUse use (ports);
//   SimulatedController controller (ports);
//   controller.plug();                        // lists its six ports
//   controller.protocol().setAnswer (...);    // script the answers
//   controller.protocol().sendPresetChange(); // events on demand
//   controller.sendNoteOn (1, 1, 60, 100);    // on monitor input 1
//   controller.protocol().getReceivedFrames() // what the host asked
//   controller.unplug();
//
// What the host sends on the control output reaches the protocol on the
// sending thread; what the protocol sends is injected into the control input
// and delivered on the ports' delivery thread. Nothing is sent or heard while
// unplugged.
class SimulatedController
{
public:
    explicit SimulatedController (InMemoryMidiPorts& ports, int clientNumber = 24);
    ~SimulatedController();

    ControllerProtocol& protocol() { return logic; }

    void plug();
    void unplug();

    // The port names it shows: "Quorvel Controller CTRL", "Quorvel Controller
    // MIDI 1", "Quorvel Controller MIDI 2"; set before plugging to change them.
    juce::String controlName{ "Quorvel Controller CTRL" };
    juce::String monitor1Name{ "Quorvel Controller MIDI 1" };
    juce::String monitor2Name{ "Quorvel Controller MIDI 2" };

    juce::String getControlIdentifier() const;
    juce::String getMonitorIdentifier (int monitor) const; // monitor 1 or 2

    // Its six ports as the link names them.
    Midi::DevicePortsDescriptor getPortsDescriptor() const;

    // Messages on monitor input 1 or 2.
    void sendNoteOn (int monitor, int channel, int note, juce::uint8 velocity);
    void sendController (int monitor, int channel, int controller, int value);
    void sendOnMonitor (int monitor, const juce::MidiMessage& message);

    // Two ports of devices that are not the controller, listed in both directions.
    static void addForeignDevices (InMemoryMidiPorts& ports);

private:
    InMemoryMidiPorts& ports;
    const int client;
    ControllerProtocol logic;
    std::atomic<bool> plugged{ false };
    int observerId = 0;

    JUCE_DECLARE_NON_COPYABLE (SimulatedController)
};
