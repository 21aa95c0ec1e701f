#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>

// The controller's MIDI ports as the guest's sequencer lists them: the USB MIDI
// device's three port pairs, named after its product, "Quorvel Controller
// MIDI 1" to "... MIDI 3" (pair 2, the third, is the control pair).
namespace ControllerPorts
{
juce::String name (int port);

// The device of that name in the list, if it is there.
std::optional<juce::MidiDeviceInfo> find (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name);

// Whether the three pairs are all listed, inputs and outputs; whether none of
// the controller's ports is listed, in either direction.
bool allListed();
bool noneListed();
} // namespace ControllerPorts
