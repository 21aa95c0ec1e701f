#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

// Cuts the byte stream of a raw MIDI port into messages: SysEx from F0 to F7,
// channel messages (with running status), system common and real-time
// messages, the latter also from inside a SysEx. A status byte other than F7
// that breaks into a SysEx ends it: the SysEx is delivered as it came, without
// its F7, so that a test can see what the wire did to it.
class MidiStreamParser
{
public:
    std::function<void (const juce::MidiMessage&)> onMessage;

    void push (const juce::uint8* data, size_t size);

private:
    void deliver (const juce::uint8* data, size_t size);
    void handleStatus (juce::uint8 status);

    std::vector<juce::uint8> pending;
    bool inSysEx = false;
    juce::uint8 runningStatus = 0;
    int expected = 0;
};
