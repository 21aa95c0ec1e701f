#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A message's bytes as two hexadecimal digits each, spaced: "f0 00 21 45 ... f7".
inline juce::String hex (const juce::MidiMessage& message)
{
    return juce::String::toHexString (message.getRawData(), message.getRawDataSize(), 1);
}
