#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <vector>

// Puts the SysEx messages of the application's MIDI inputs together, port by
// port, and hands each one on only whole (F0 ... F7).
//
// The system's sequencer hands a long SysEx over as a run of pieces (the first
// begins with F0, the last ends with F7, 256 bytes each at most), and when two
// ports carry SysEx at the same time their pieces interleave: the controller
// answering on its control pair while a monitor pair carries a dump from the
// user's other gear. So each port keeps its own message in assembly, and
// nothing of one port ever lands in another port's message.
//
// What cannot become a whole message is dropped and reported once:
// - a piece that arrives while nothing is in assembly and does not begin with
//   F0 (its start never came);
// - an unfinished SysEx that a new F0, or another message that is not a
//   real-time one, interrupts on the same port (a new F0 starts a new message);
// - a SysEx longer than the limit;
// - the SysEx in assembly when the input overflowed, since some of its pieces
//   may be gone; and a piece without a start that follows an overflow, whose
//   start may have been lost in it.
// The rest of a dropped message (its later pieces, up to its F7) is skipped
// without a further report, until an overflow: what comes without a start
// after it may be a later message whose start was lost, and is reported.
//
// Channel and system messages are handed on at once, in the order they came,
// with their time stamps; a SysEx carries the time stamp of its first piece.
//
// Fed from one thread (the input thread); the delegate is called on it.
class SysexAssembler
{
public:
    enum class DropReason
    {
        noStart,     // a piece without its start
        interrupted, // a new message began before the SysEx ended
        tooLong,     // longer than the limit
        overflow     // the input overflowed
    };

    class Delegate
    {
    public:
        virtual ~Delegate() = default;

        // One whole message from `port`: a SysEx F0 to F7, or a channel or system message.
        virtual void sysexAssemblerDidAssemble (int port, const juce::MidiMessage& message) = 0;

        // A SysEx from `port` that will not be handed on; `bytesDropped` is how
        // much of it had been put together (F0 included).
        virtual void sysexAssemblerDidDrop (int port, DropReason reason, size_t bytesDropped) = 0;
    };

    // A generous limit: far beyond the largest answer of the controller.
    static constexpr size_t defaultMaxSysexBytes = 1024 * 1024;

    // `maxSysexBytes` counts F0 and F7.
    explicit SysexAssembler (Delegate& delegate, size_t maxSysexBytes = defaultMaxSysexBytes);

    // One SysEx piece as the sequencer handed it over.
    void addSysexPiece (int port, const juce::uint8* bytes, size_t numBytes, double timeStamp);

    // One channel or system message (not a SysEx).
    void addMessage (int port, const juce::uint8* bytes, int numBytes, double timeStamp);

    // The input lost events, of any of its ports.
    void inputDidOverflow();

    // The port is gone: what it had in assembly is let go without a report.
    void forgetPort (int port);

    // The trace of a drop, naming the port.
    juce::String describeDrop (const juce::String& portName, DropReason reason, size_t bytesDropped) const;

private:
    enum class Mode
    {
        idle,       // between messages
        assembling, // a SysEx has begun
        skipping    // the rest of a dropped SysEx, up to its F7 or the next F0
    };

    struct Port
    {
        Mode mode = Mode::idle;
        bool overflowed = false; // an overflow came while idle: a piece without a start is its loss
        double timeStamp = 0.0;
        std::vector<juce::uint8> bytes;
    };

    void drop (int port, Port& state, DropReason reason);
    void deliver (int port, Port& state);

    Delegate& delegate;
    const size_t maxSysexBytes;
    std::map<int, Port> ports;

    JUCE_DECLARE_NON_COPYABLE (SysexAssembler)
};
