/*
 * Looks up the controller's port names in the MIDI device lists that JUCE reports, to tell whether
 * the host sees the MIDI device. Names are built from a zero-based index, so port 0 becomes "...
 * MIDI 1".
 */
#include "rig/ControllerPorts.h"

#include "rig/ControllerGadget.h"

namespace ControllerPorts
{
juce::String name (int port) { return "Quorvel Controller MIDI " + juce::String (port + 1); }

// Whole name, exact and case-sensitive; the first match is returned.
std::optional<juce::MidiDeviceInfo> find (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name)
{
    for (const auto& device : devices)
        if (device.name == name)
            return device;

    return {};
}

// One missing input or output of any pair is enough for false.
bool allListed()
{
    const auto inputs = juce::MidiInput::getAvailableDevices();
    const auto outputs = juce::MidiOutput::getAvailableDevices();

    for (int port = 0; port < ControllerGadget::numPorts; ++port)
        if (! find (inputs, name (port)) || ! find (outputs, name (port)))
            return false;

    return true;
}

// Any name containing the product name in any case counts, so a port named differently still shows
// as listed.
bool noneListed()
{
    auto devices = juce::MidiInput::getAvailableDevices();
    devices.addArray (juce::MidiOutput::getAvailableDevices());

    for (const auto& device : devices)
        if (device.name.containsIgnoreCase ("Quorvel Controller"))
            return false;

    return true;
}
} // namespace ControllerPorts
