/*
 * Keeps one duplex ALSA sequencer client with a row of simple ports that anyone may read, write
 * and subscribe to. The constructor opens the client and creates the ports; a failure at either
 * step leaves it closed, which isOpen() shows. ports holds each port's number by index, with -1
 * for one that removePort() took away. getPort() is the check that send() and removePort() rely
 * on. Every event goes out direct, unqueued, to an address that the caller gives.
 */
#include "rig/SequencerPeer.h"

#include <alsa/asoundlib.h>

// Accepts only digits, a dash, then digits: "20-0" gives client 20, port 0, while "20", "20-",
// "a-0" or "20-0-1" give nothing.
std::optional<SequencerPeer::Address> SequencerPeer::Address::fromIdentifier (const juce::String& identifier)
{
    const auto client = identifier.upToFirstOccurrenceOf ("-", false, false);
    const auto port = identifier.fromFirstOccurrenceOf ("-", false, false);

    if (client.isEmpty() || port.isEmpty() || ! client.containsOnly ("0123456789")
        || ! port.containsOnly ("0123456789"))
        return std::nullopt;

    return Address{ client.getIntValue(), port.getIntValue() };
}

SequencerPeer::SequencerPeer (int numPorts)
{
    if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
    {
        sequencer = nullptr;
        return;
    }

    snd_seq_set_client_name (sequencer, "Sequencer Peer");

    for (int i = 0; i < numPorts; ++i)
    {
        const auto name = "Sequencer Peer " + juce::String (i + 1);
        const auto port = snd_seq_create_simple_port (sequencer,
                                                      name.toRawUTF8(),
                                                      SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                                          | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);

        // A port that cannot be created closes the whole client, so the peer has either all
        // numPorts ports or none.
        if (port < 0)
        {
            close();
            return;
        }

        ports.push_back (port);
    }
}

SequencerPeer::~SequencerPeer() { close(); }

void SequencerPeer::close()
{
    if (sequencer != nullptr)
        snd_seq_close (sequencer);

    sequencer = nullptr;
    ports.clear();
}

SequencerPeer::Address SequencerPeer::getPort (int index) const
{
    // Gives the default Address (-1, -1) when closed, out of range or removed; callers test its
    // port for a negative value.
    if (sequencer == nullptr || ! juce::isPositiveAndBelow (index, (int) ports.size()) || ports[(size_t) index] < 0)
        return {};

    return { snd_seq_client_id (sequencer), ports[(size_t) index] };
}

bool SequencerPeer::removePort (int index)
{
    if (getPort (index).port < 0)
        return false;

    const auto removed = snd_seq_delete_simple_port (sequencer, ports[(size_t) index]) >= 0;
    // The slot stays, marked -1, even when the deletion failed, so the other ports keep their
    // indices.
    ports[(size_t) index] = -1;
    return removed;
}

int SequencerPeer::sendSysex (Address destination, const void* bytes, size_t size, int index)
{
    return send (destination,
                 index,
                 [&] (snd_seq_event_t& event)
                 { snd_seq_ev_set_sysex (&event, (unsigned int) size, const_cast<void*> (bytes)); });
}

int SequencerPeer::sendNoteOn (Address destination, int channel, int note, int velocity, int index)
{
    return send (destination,
                 index,
                 [&] (snd_seq_event_t& event) { snd_seq_ev_set_noteon (&event, channel - 1, note, velocity); });
}

int SequencerPeer::sendPortExit (Address destination, Address gone, int index)
{
    return send (destination,
                 index,
                 [&] (snd_seq_event_t& event)
                 {
                     // The event carries `gone` in its address data, as the sequencer's own
                     // port-exit notice does.
                     event.type = SND_SEQ_EVENT_PORT_EXIT;
                     event.data.addr.client = (unsigned char) gone.client;
                     event.data.addr.port = (unsigned char) gone.port;
                 });
}

int SequencerPeer::send (Address destination, int index, const std::function<void (snd_seq_event_t&)>& fill)
{
    // -ENODEV when the client is closed or the sending port is out of range or removed.
    if (getPort (index).port < 0)
        return -ENODEV;

    snd_seq_event_t event;
    // Source, destination and direct delivery are set after fill, so fill cannot change them.
    snd_seq_ev_clear (&event);
    fill (event);
    snd_seq_ev_set_source (&event, ports[(size_t) index]);
    snd_seq_ev_set_dest (&event, destination.client, destination.port);
    snd_seq_ev_set_direct (&event);
    // Output returns a byte count on success; the minimum with 0 turns any success into 0 and
    // keeps negative error codes.
    return juce::jmin (0, snd_seq_event_output_direct (sequencer, &event));
}

std::vector<SequencerPeer::Address> SequencerPeer::getReaders (Address port) const
{
    std::vector<Address> readers;

    if (sequencer == nullptr)
        return readers;

    snd_seq_query_subscribe_t* query = nullptr;
    snd_seq_query_subscribe_alloca (&query);
    snd_seq_addr_t root{ (unsigned char) port.client, (unsigned char) port.port };
    snd_seq_query_subscribe_set_root (query, &root);
    snd_seq_query_subscribe_set_type (query, SND_SEQ_QUERY_SUBS_READ);

    // Subscribers are asked for one index at a time, and the first index the sequencer refuses
    // ends the list; a port with no readers gives an empty vector.
    for (int index = 0;; ++index)
    {
        snd_seq_query_subscribe_set_index (query, index);

        if (snd_seq_query_port_subscribers (sequencer, query) < 0)
            break;

        const auto* reader = snd_seq_query_subscribe_get_addr (query);
        readers.push_back ({ reader->client, reader->port });
    }

    return readers;
}
