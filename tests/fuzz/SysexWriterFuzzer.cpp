// The SysEx writer: any messages, written one after another under any pacing
// to a port that may refuse chunks, leave as chunks that reassemble to exactly
// each message; every message is completed once, as sent whole only when it
// was, and a refused or dropped message leaves no bytes past the point where
// it stopped. The cut itself is checked for any sizes.
//
// Input: pacing, clock and refusals first, then messages (a two-byte length,
// then that many bytes, framed with F0 and F7 for the writer).
//
// The writer's clock is virtual, so an input takes no real time waiting for the
// pacing, and the same input makes the same decisions in the writer each time.
// Only the writer's own short sleep, when its clock tells it that the port has
// no room yet, is real; an input may see one such wait (the mode byte says),
// after which the clock lets everything drain at once, or the output is closed
// under the writer while it waits.

#include "device/SysexWriter.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzFramework.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int maxMessages = 32;
constexpr int maxChunksPerInput = 256;

// Far more than an input needs (the writer sleeps ten milliseconds at most at
// a time): only a machine too busy to run the writer's thread comes near it,
// and then the writer is destroyed under way, which an input may ask for anyway.
constexpr double realBudgetMilliseconds = 200.0;

struct Input
{
    const juce::uint8* data;
    size_t size;
    size_t pos = 0;

    template <typename T>
    T take()
    {
        T value{};
        const auto n = juce::jmin (sizeof (T), size - pos);
        std::memcpy (&value, data + pos, n);
        pos += n;
        return value;
    }

    bool atEnd() const { return pos >= size; }
};

struct Send
{
    std::vector<juce::uint8> bytes;
    bool refused;
};

// Virtual milliseconds from `start`, moving on by `step` at every reading. A
// reading on the writer's thread that no send followed before the next one
// was a wait: once the writer has waited `waitsAllowed` times, each reading on
// its thread first moves the clock on far enough for everything in the
// system's buffers to drain (when `drainsAfterwards`).
class VirtualClock
{
public:
    VirtualClock (double start, double stepToUse, double drainTimeToUse, int waitsAllowedToUse, bool drains)
        : now (start)
        , step (stepToUse)
        , drainTime (drainTimeToUse)
        , waitsAllowed (waitsAllowedToUse)
        , drainsAfterwards (drains)
    {
    }

    // On the writer's thread or the caller's.
    double read()
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (std::this_thread::get_id() != callerThread)
        {
            if (readingsSinceSend++ > 0)
                ++waits;

            // A drain too short to change a reading this far on still moves
            // the clock by the least it can, which at the pacing that made the
            // drain that short lets everything out: a clock that stood still
            // would keep the writer napping until the input's real budget ran out.
            if (drainsAfterwards && waits >= waitsAllowed && drainTime > 0.0)
                now = juce::jmax (now + drainTime, std::nextafter (now, std::numeric_limits<double>::infinity()));
        }

        const auto reading = now;
        now += step;
        return reading;
    }

    void sent()
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (std::this_thread::get_id() != callerThread)
            readingsSinceSend = 0;
    }

    bool hasWaitedAllItMay() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return waits >= waitsAllowed;
    }

private:
    mutable std::mutex lock;
    const std::thread::id callerThread = std::this_thread::get_id();
    double now;
    const double step, drainTime;
    const int waitsAllowed;
    const bool drainsAfterwards;
    int readingsSinceSend = 0;
    int waits = 0;
};

class RecordingOutput : public MidiPortAccess::Output
{
public:
    RecordingOutput (juce::uint64 refusalsToUse, VirtualClock& clockToUse)
        : refusals (refusalsToUse), clock (clockToUse)
    {
    }

    // On the writer's thread or the caller's.
    bool sendSysex (const juce::uint8* bytes, int numBytes) override
    {
        clock.sent();
        const std::lock_guard<std::mutex> guard (lock);
        const auto refused = ((refusals >> (sends.size() % 64)) & 1) != 0;
        sends.push_back ({ std::vector<juce::uint8> (bytes, bytes + numBytes), refused });
        return ! refused;
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return { "fuzz", "fuzz" }; }

    std::vector<Send> getSends() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return sends;
    }

private:
    const juce::uint64 refusals;
    VirtualClock& clock;
    mutable std::mutex lock;
    std::vector<Send> sends;
};

void checkSplit (int messageSize, int chunkSize)
{
    if (messageSize <= 0 || chunkSize <= 0)
        return;

    // Sizes that fit in memory: a message is never cut into more chunks than this.
    const auto expectedCount = ((juce::int64) messageSize + chunkSize - 1) / chunkSize;

    if (expectedCount > (1 << 16))
        return;

    const auto chunks = SysexWriter::split (messageSize, chunkSize);
    FUZZ_CHECK ((juce::int64) chunks.size() == expectedCount);

    int offset = 0, smallest = std::numeric_limits<int>::max(), largest = 0;

    for (const auto& chunk : chunks)
    {
        FUZZ_CHECK (chunk.offset == offset && chunk.size > 0 && chunk.size <= chunkSize);
        offset += chunk.size;
        smallest = juce::jmin (smallest, chunk.size);
        largest = juce::jmax (largest, chunk.size);
    }

    FUZZ_CHECK (offset == messageSize && largest - smallest <= 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    FuzzFramework::initialise();

    Input input{ data, size };
    const auto mode = input.take<juce::uint8>();

    // The cut, for any sizes.
    const auto splitSize = input.take<int>();
    const auto splitChunkSize = input.take<int>();
    checkSplit (splitSize, splitChunkSize);

    SysexWriter::Pacing pacing{};
    const auto rawChunkSize = input.take<juce::uint32>();
    pacing.chunkSize = (mode & 1) != 0 ? 2 + (int) (rawChunkSize % 600) : juce::jmax (2, (int) (rawChunkSize >> 1));
    const auto rawBurst = (juce::int64) (input.take<juce::uint32>() >> ((mode & 2) != 0 ? 20 : 1));
    pacing.burstSize = (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), pacing.chunkSize + rawBurst);
    pacing.bytesPerSecond = input.take<double>();

    // The writer's clock: where it starts and how far it moves at every reading.
    const auto clockStart = (double) input.take<juce::uint16>() * 16.0;
    const auto step = (double) input.take<juce::uint16>() / 64.0;
    const auto refusals = (mode & 4) != 0 ? input.take<juce::uint64>() : juce::uint64{ 0 };
    const auto waitsAllowed = (mode & 8) != 0 ? 0 : 1;
    const auto closesAfterWaiting = (mode & 16) != 0;

    std::vector<std::vector<juce::uint8>> messages;
    size_t totalBytes = 0;

    while (! input.atEnd() && (int) messages.size() < maxMessages)
    {
        const auto length = (size_t) input.take<juce::uint16>();
        std::vector<juce::uint8> message{ 0xF0 };
        const auto available = juce::jmin (length, input.size - input.pos);
        message.insert (message.end(), input.data + input.pos, input.data + input.pos + available);
        input.pos += available;
        message.push_back (0xF7);
        totalBytes += message.size();
        messages.push_back (std::move (message));
    }

    // Few enough chunks that an input ends soon.
    pacing.chunkSize = juce::jmax (pacing.chunkSize, (int) (totalBytes / maxChunksPerInput) + 1);
    pacing.burstSize = juce::jmax (pacing.burstSize, pacing.chunkSize);

    // Long enough for a full burst and the next chunk to drain.
    const auto drainTime = pacing.bytesPerSecond > 0.0
        ? ((double) pacing.burstSize + (double) pacing.chunkSize) * 1000.0 / pacing.bytesPerSecond
        : 0.0;
    VirtualClock virtualClock (clockStart, step, drainTime, waitsAllowed, ! closesAfterWaiting);
    const SysexWriter::Clock clock = [&virtualClock] { return virtualClock.read(); };

    RecordingOutput output (refusals, virtualClock);
    std::vector<int> completions (messages.size(), 0);
    std::vector<bool> sentWhole (messages.size(), false);

    {
        SysexWriter writer (output, pacing, clock);

        for (size_t i = 0; i < messages.size(); ++i)
            writer.write (messages[i],
                          [&completions, &sentWhole, i] (bool whole)
                          {
                              ++completions[i];
                              sentWhole[i] = whole;
                          });

        const auto allCompleted = [&]
        { return std::all_of (completions.begin(), completions.end(), [] (int n) { return n > 0; }); };

        const auto start = juce::Time::getMillisecondCounterHiRes();

        while (! allCompleted() && ! (closesAfterWaiting && virtualClock.hasWaitedAllItMay())
               && juce::Time::getMillisecondCounterHiRes() - start < realBudgetMilliseconds)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::yield();
    }

    // The writer is gone: what it dropped is completed too.
    FUZZ_CHECK (FuzzFramework::runPostedMessages());

    const auto sends = output.getSends();
    size_t next = 0;

    for (size_t i = 0; i < messages.size(); ++i)
    {
        FUZZ_CHECK (completions[i] == 1);

        const auto& message = messages[i];
        const auto chunks = SysexWriter::split ((int) message.size(), pacing.chunkSize);
        size_t offset = 0;
        bool refused = false;

        for (size_t k = 0; k < chunks.size() && next < sends.size() && ! refused; ++k, ++next)
        {
            const auto& send = sends[next];
            FUZZ_CHECK ((int) send.bytes.size() == chunks[k].size);
            FUZZ_CHECK (std::equal (send.bytes.begin(), send.bytes.end(), message.begin() + (long) offset));
            offset += send.bytes.size();
            refused = send.refused;
        }

        FUZZ_CHECK (sentWhole[i] == (offset == message.size() && ! refused));

        // Once one message stops short, nothing later has left unless it
        // started afresh after a refusal.
        if (offset < message.size() && ! refused)
            FUZZ_CHECK (next == sends.size());
    }

    FUZZ_CHECK (next == sends.size());
    return 0;
}
