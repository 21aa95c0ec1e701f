// The SysEx writer: any messages, written one after another under any pacing
// to a port that may refuse chunks, leave as chunks that reassemble to exactly
// each message; every message is completed once, as sent whole only when it
// was, and a refused or dropped message leaves no bytes past the point where
// it stopped. The cut itself is checked for any sizes.
//
// Input: pacing, clock and refusals first, then messages (a two-byte length,
// then that many bytes, framed with F0 and F7 for the writer).

#include "device/SysexWriter.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzFramework.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int maxMessages = 32;
constexpr int maxChunksPerInput = 256;
constexpr double realBudgetMilliseconds = 50.0;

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

class RecordingOutput : public MidiPortAccess::Output
{
public:
    explicit RecordingOutput (juce::uint64 refusalsToUse) : refusals (refusalsToUse) {}

    // On the writer's thread or the caller's.
    bool sendSysex (const juce::uint8* bytes, int numBytes) override
    {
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

    // The writer's clock: real time, sped up, plus a step at every reading.
    const auto speedUp = 1.0 + (double) input.take<juce::uint16>() * 16.0;
    const auto step = (double) input.take<juce::uint16>() / 64.0;
    const auto refusals = (mode & 4) != 0 ? input.take<juce::uint64>() : juce::uint64{ 0 };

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

    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::atomic<juce::int64> readings{ 0 };
    const SysexWriter::Clock clock = [&]
    { return (juce::Time::getMillisecondCounterHiRes() - start) * speedUp + (double) (readings++) * step; };

    RecordingOutput output (refusals);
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

        while (! allCompleted() && juce::Time::getMillisecondCounterHiRes() - start < realBudgetMilliseconds)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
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
