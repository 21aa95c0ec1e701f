#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>
#include <vector>

struct _snd_seq; // alsa-lib's snd_seq_t
typedef struct snd_seq_event snd_seq_event_t;

// Another program's client on the guest's ALSA sequencer, beside the
// application's: any program on the computer may send events straight to a
// port by its address, whoever is connected to it. Its own ports (named
// "Sequencer Peer 1", "... 2", ...) can be read from and written to by
// anyone, so the framework lists each of them as an input and an output.
class SequencerPeer
{
public:
    struct Address
    {
        int client = -1;
        int port = -1;

        bool operator== (const Address& other) const { return client == other.client && port == other.port; }
        bool operator!= (const Address& other) const { return ! (*this == other); }
        juce::String toString() const { return juce::String (client) + "-" + juce::String (port); }

        // From an identifier as the framework gives it ("client-port").
        static std::optional<Address> fromIdentifier (const juce::String& identifier);
    };

    explicit SequencerPeer (int numPorts = 1);
    ~SequencerPeer();

    bool isOpen() const { return sequencer != nullptr; }

    // Its own port `index`; invalid once that port is removed.
    Address getPort (int index = 0) const;

    // Takes port `index` off the sequencer; its connections end with it.
    bool removePort (int index);

    // Leaves the sequencer: its ports and their connections go with it.
    void close();

    // One SysEx event from port `index` carrying `bytes` as they are, straight
    // to `destination`; the sequencer's answer (0, or a negative error code).
    int sendSysex (Address destination, const void* bytes, size_t size, int index = 0);

    // A note-on from port `index`, straight to `destination`.
    int sendNoteOn (Address destination, int channel, int note, int velocity, int index = 0);

    // From port `index`, straight to `destination`, an event that looks like
    // the sequencer's own notice that port `gone` went away.
    int sendPortExit (Address destination, Address gone, int index = 0);

    // The ports that `port` is connected to, which read what it sends.
    std::vector<Address> getReaders (Address port) const;

private:
    // One event from port `index` straight to `destination`, as `fill` makes it.
    int send (Address destination, int index, const std::function<void (snd_seq_event_t&)>& fill);

    _snd_seq* sequencer = nullptr;
    std::vector<int> ports;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerPeer)
};
