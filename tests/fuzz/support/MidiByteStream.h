#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Cuts bytes into MIDI messages as they would arrive on an input: a SysEx runs
// from F0 to the next F7 (or to the end, when it never comes); any other status
// byte starts a message of the length that byte calls for, dropped when the
// bytes run out first; a data byte where a status byte should be is skipped.
std::vector<juce::MidiMessage> cutIntoMidiMessages (const juce::uint8* bytes, size_t size);
