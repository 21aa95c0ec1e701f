#pragma once

#include "rig/MidiStreamParser.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <mutex>
#include <thread>

struct _snd_rawmidi; // alsa-lib's snd_rawmidi_t

// One of the controller's MIDI port pairs seen from the controller's side: one
// substream, both directions, of the MIDI gadget's raw MIDI card. What it
// sends, the host reads from the port pair's input; what the host writes to the
// pair's output arrives here, cut into messages on the port's own thread.
class GadgetMidiPort
{
public:
    // Substream `index` of device 0 of the card whose ALSA id is `cardId`.
    GadgetMidiPort (const juce::String& cardId, int index);
    ~GadgetMidiPort();

    // Called on the port's reader thread for every message from the host. Set
    // it before the first open().
    std::function<void (const juce::MidiMessage&)> onMessage;

    // Called on the reader thread with the bytes as they were read, before
    // they are cut into messages (a controller's firmware sees them so). Set
    // it before the first open().
    std::function<void (const juce::uint8* data, size_t size)> onBytes;

    // open() and close() come from one thread; send() from any, the reader's
    // own callback included.
    bool open();
    void close();

    // Writes the bytes in full and returns once the host has taken them all, no
    // faster than a full-speed USB MIDI port carries them (the controller is a
    // full-speed device; the emulated bus would take them at many times that);
    // false when the port is closed or gone, or when the host has not taken
    // them within `timeoutMilliseconds`.
    bool send (const void* data, size_t size, int timeoutMilliseconds = 5000);
    bool send (const juce::MidiMessage& message)
    {
        return send (message.getRawData(), (size_t) message.getRawDataSize());
    }

    int getIndex() const { return index; }

private:
    void read();

    const juce::String cardId;
    const int index;
    _snd_rawmidi* input = nullptr;
    _snd_rawmidi* output = nullptr;
    size_t bufferSize = 0;
    std::mutex outputLock;
    double nextSendTime = 0.0; // milliseconds; under outputLock
    int stopEvent = -1;
    std::thread reader;
    MidiStreamParser parser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GadgetMidiPort)
};
