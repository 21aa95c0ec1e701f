#pragma once

#include "device/MidiPortAccess.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The one writer of an output port: every SysEx for that port goes through it.
//
// The system's MIDI path to a USB port does not take a long SysEx in one piece:
// the sequencer's bridge to the port keeps 4096 bytes and drops the rest, and
// the port drains only as fast as USB carries it. So a message longer than one
// chunk leaves as a run of chunks (the first starts with F0, the last ends with
// F7; the bytes are the message's, unchanged), each sent only when the bytes
// before it have had time to drain. The chunks go out on the writer's own
// thread, so the caller never waits for the pacing; a message written while
// another is under way waits behind it, so nothing ever lands inside another
// message. A message that fits in one chunk goes out at once, on the caller's
// thread, when nothing waits ahead of it.
//
// Messages are written from one thread (the link's, the message thread);
// completions are called on the message thread. A message written with a
// Handle can be followed and stopped by its writer from any thread.
class SysexWriter : private juce::Thread
{
public:
    struct Pacing
    {
        int chunkSize;         // most bytes per chunk, F0 and F7 counted
        int burstSize;         // most bytes let into the system's buffers before they drain
        double bytesPerSecond; // how fast they drain; 0 (or less): no pacing at all

        // For the controller's USB MIDI port, behind the sequencer's 4096-byte
        // bridge buffer:
        // - chunks of 512 bytes: an eighth of that buffer, yet few sequencer
        //   events (about 2000 for 1 MB);
        // - at most 1024 bytes in flight: the chunk that drains and the next
        //   one, far from the point where the bridge starts dropping;
        // - 32000 bytes per second: a full-speed USB MIDI port can be counted
        //   on for one 64-byte packet per 1 ms frame, sixteen 4-byte events of
        //   3 SysEx bytes each, 48000 bytes per second; two thirds of that
        //   leave room for a host or a controller that falls behind now and then.
        static Pacing forUsbMidi() { return { 512, 1024, 32000.0 }; }
    };

    // Milliseconds from a steady clock.
    using Clock = std::function<double()>;

    // Called on the message thread when the message has left whole (true), or
    // when it cannot (false): the writer was destroyed first, or the port
    // refused a chunk. A cancelled message is not completed.
    using Completion = std::function<void (bool sentWhole)>;

    // One message's bond with whoever wrote it, shared by the two: it follows
    // the bytes as they leave, tells when the last of them go, and stops the
    // message. Any thread may use it, before the message is written, while it
    // leaves and after.
    class Handle
    {
    public:
        virtual ~Handle() = default;

        // Called after each chunk that the port has taken, on the thread that
        // sent it (the writer's own, or the caller's for a message sent at
        // once), with the bytes of the message sent so far and its size.
        virtual void bytesSent (int sent, int total);

        // No further chunk of the message leaves (one being handed to the port
        // at this moment still goes). When some of it had left, the writer
        // ends it with an F7 of its own, so that the receiver is not left
        // inside an open SysEx. A message cancelled before it is written is
        // never sent.
        void cancel() { cancelled = true; }
        bool isCancelled() const { return cancelled.load(); }

        // Set by the writer just before the message's last bytes are handed to
        // the port: whatever the receiver answers to the whole message comes
        // after it.
        void lastBytesLeave() { lastBytesLeft = true; }
        bool haveLastBytesLeft() const { return lastBytesLeft.load(); }

    private:
        std::atomic<bool> cancelled{ false };
        std::atomic<bool> lastBytesLeft{ false };
    };

    // Writes to `output`, which must outlive the writer. Without a clock the
    // writer uses the framework's high-resolution millisecond counter.
    SysexWriter (MidiPortAccess::Output& output, Pacing pacing, Clock clock = {});

    // Stops the thread after the chunk under way (if any) and drops what is
    // unsent: each dropped message is traced and completed with false, but a
    // cancelled one, which still gets the F7 it is owed.
    ~SysexWriter() override;

    // One complete SysEx, F0 to F7.
    void write (std::vector<juce::uint8> message, Completion onFinished = {}, std::shared_ptr<Handle> handle = {});

    // Where a message of `messageSize` bytes is cut: as few chunks as
    // `chunkSize` allows, of nearly equal size (they differ by one byte at
    // most), so no chunk is a sliver of a byte or two.
    struct Chunk
    {
        int offset;
        int size;
    };

    static std::vector<Chunk> split (int messageSize, int chunkSize);

private:
    struct Pending
    {
        std::vector<juce::uint8> bytes;
        std::vector<Chunk> chunks;
        size_t nextChunk = 0;
        Completion onFinished;
        std::shared_ptr<Handle> handle;

        bool isCancelled() const { return handle != nullptr && handle->isCancelled(); }
    };

    void run() override;

    // Sends the next chunk when there is room for it; returns how many
    // milliseconds to wait before trying again (-1: nothing to send).
    int sendNextChunk();

    // Ends a cancelled message that had begun to leave; true when the port
    // took the F7.
    bool sendEndOfCancelled();

    double millisecondsUntilRoomFor (int numBytes, double now) const;
    double backlogAt (double now) const;
    void account (int numBytes, double now);

    static void complete (Completion onFinished, bool sentWhole);
    static void traceUnsent (const Pending& pending, const char* reason);
    static void traceUnsent (int totalBytes, int sentBytes, const char* reason);

    MidiPortAccess::Output& output;
    const Pacing pacing;
    const Clock clock;

    juce::CriticalSection lock; // the queue and the backlog
    juce::WaitableEvent wakeUp;
    std::deque<Pending> queue;
    double backlogBytes = 0.0; // estimated bytes still in the system's buffers ...
    double backlogTime = 0.0;  // ... at this time

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SysexWriter)
};
