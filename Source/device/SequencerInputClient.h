#pragma once

#include "device/MidiPortAccess.h"
#include "device/SysexAssembler.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct _snd_seq;       // alsa-lib's snd_seq_t
struct snd_midi_event; // alsa-lib's snd_midi_event_t
typedef struct snd_seq_event snd_seq_event_t;

// The application's MIDI inputs on the ALSA sequencer: one sequencer client of
// their own with one port per open input, each connected from the device's
// port, and one thread that reads them all.
//
// The sequencer hands a long SysEx over in pieces, and the pieces of two ports
// interleave; the client assembles them port by port (SysexAssembler), so a
// SysEx reaches its input's callback only whole, and never mixed with another
// port's. The client's input pool is raised to the most the kernel allows
// (2000 cells: about a second of SysEx at full USB MIDI speed, where the
// default 200 hold a fifth of that), so that a large answer survives the
// thread being held up for a moment. When the pool overflows all the same, the
// sequencer reports it and the events it could not keep are gone, of any port:
// the SysEx in assembly on every port is dropped and traced with its port, and
// every started input's callback hears that its events may be lost.
//
// Another program may send one long event straight to one of the client's
// ports (a SysEx of tens of kB as a single event): alsa-lib's read buffer is
// made large enough for the largest event the pool can hold, so that every
// event is read whole, and goes through the same assembly as any other. Should
// input that the sequencer reports still not be readable, the thread does not
// spin on it: it traces once, drops what waits in the client's input (a loss
// on every port, as an overflow is) and goes on with the events that follow.
//
// The client also follows the sequencer's announcements (system client 0,
// announce port 1) and the notices it sends to the client's own ports: when a
// port that an input is connected from goes away (the device unplugged), or
// its client does, or the input's connection from it ends, the input's
// callback hears once that its port is gone (a started input's, on the
// thread, like its messages). A device plugged in again comes
// back with new ports, possibly under the same identifiers, and the input's
// connection went with the old one. These notices are no MIDI messages and
// never reach a callback as one.
//
// The client lives while one of its inputs does (each holds a share of it);
// inputs are opened and closed on the message thread.
class SequencerInputClient : public std::enable_shared_from_this<SequencerInputClient>, private SysexAssembler::Delegate
{
public:
    // The most input cells the kernel gives a client.
    static constexpr int inputPoolCells = 2000;

    // Null when the sequencer cannot be opened. `readBufferBytes`, when given,
    // replaces the read buffer that holds the largest event of the pool: a
    // test meets an event that does not fit so.
    static std::shared_ptr<SequencerInputClient> create (std::optional<size_t> readBufferBytes = std::nullopt);

    ~SequencerInputClient() override;

    // An input from the sequencer port `device` (identifier "client-port");
    // null when it cannot be connected. Not yet started.
    std::unique_ptr<MidiPortAccess::Input> openInput (const juce::MidiDeviceInfo& device,
                                                      MidiPortAccess::InputCallback* callback);

private:
    class Port;

    // What one wake-up of the thread read: whether it took anything from the
    // sequencer (an event, or the report of an overflow), and the error that
    // ended it.
    struct Round
    {
        bool progress = false;
        int error = 0;
    };

    SequencerInputClient() = default;
    bool open (std::optional<size_t> readBufferBytes);

    void run();
    Round readEvents();
    void dropStuckInput (int error, bool traceIt);
    void inputLostEvents();
    juce::String describePorts() const;
    void handleEvent (const snd_seq_event_t& event);
    void handleNotice (const snd_seq_event_t& event);
    void reportGone (const std::function<bool (const Port&)>& isGone);

    void start (Port& port);
    void stop (Port& port);
    void close (Port& port);

    void sysexAssemblerDidAssemble (int port, const juce::MidiMessage& message) override;
    void sysexAssemblerDidDrop (int port, SysexAssembler::DropReason reason, size_t bytesDropped) override;

    _snd_seq* sequencer = nullptr;
    int ownClient = -1;
    int announcePort = -1; // ours, connected from the sequencer's announce port
    snd_midi_event* decoder = nullptr;
    int wakeUp = -1; // an eventfd that ends the thread's wait
    std::thread thread;

    // Held by the thread while it reads and delivers, and by whoever opens,
    // starts, stops or closes a port: alsa-lib's handle is not to be used from
    // two threads at once, and once stop() or close() has it, no delivery to
    // that port is under way.
    std::mutex lock;
    std::map<int, Port*> ports; // by the client's own port number
    SysexAssembler assembler{ *this };

    JUCE_DECLARE_NON_COPYABLE (SequencerInputClient)
};
