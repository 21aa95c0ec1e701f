#include "SysexWriter.h"

#include <cmath>

namespace
{
// The longest the writer sleeps before it reads the clock again, so that a
// clock that moves on its own terms (in the tests) is noticed soon.
constexpr int longestNapMilliseconds = 10;

constexpr int stopTimeoutMilliseconds = 5000;
} // namespace

SysexWriter::SysexWriter (MidiPortAccess::Output& outputToUse, Pacing pacingToUse, Clock clockToUse)
    : juce::Thread ("SysEx writer")
    , output (outputToUse)
    , pacing (pacingToUse)
    , clock (clockToUse ? std::move (clockToUse) : [] { return juce::Time::getMillisecondCounterHiRes(); })
{
    jassert (pacing.chunkSize >= 2 && pacing.burstSize >= pacing.chunkSize);
    backlogTime = clock();
    startThread();
}

SysexWriter::~SysexWriter()
{
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (stopTimeoutMilliseconds);

    // The thread is gone: nothing else sends now.
    const juce::ScopedLock guard (lock);

    for (auto& pending : queue)
    {
        if (pending.isCancelled())
        {
            // Only the message at the front can have begun to leave.
            if (pending.nextChunk > 0)
                sendEndOfCancelled();

            traceUnsent (pending, pending.nextChunk > 0 ? "cancelled, ended with an F7" : "cancelled");
            continue;
        }

        traceUnsent (pending, "the output was closed");
        complete (std::move (pending.onFinished), false);
    }

    queue.clear();
}

void SysexWriter::Handle::bytesSent (int, int) {}

void SysexWriter::write (std::vector<juce::uint8> message, Completion onFinished, std::shared_ptr<Handle> handle)
{
    jassert (message.size() >= 2 && message.front() == 0xF0 && message.back() == 0xF7);

    const auto size = (int) message.size();

    if (handle != nullptr && handle->isCancelled())
    {
        traceUnsent (size, 0, "cancelled");
        return;
    }

    {
        const juce::ScopedLock guard (lock);
        const auto now = clock();

        if (queue.empty() && size <= pacing.chunkSize && millisecondsUntilRoomFor (size, now) <= 0.0)
        {
            if (handle != nullptr)
                handle->lastBytesLeave();

            const auto sent = output.sendSysex (message.data(), size);
            account (size, now);

            if (! sent)
                traceUnsent (size, 0, "the port refused a chunk");
            else if (handle != nullptr)
                handle->bytesSent (size, size);

            complete (std::move (onFinished), sent);
            return;
        }

        queue.push_back (
            { std::move (message), split (size, pacing.chunkSize), 0, std::move (onFinished), std::move (handle) });
    }

    wakeUp.signal();
}

std::vector<SysexWriter::Chunk> SysexWriter::split (int messageSize, int chunkSize)
{
    jassert (chunkSize > 0);
    std::vector<Chunk> chunks;

    if (messageSize <= 0 || chunkSize <= 0)
        return chunks;

    // Counted in 64 bits: the sum overflows an int for chunks near its limit.
    const auto count = ((juce::int64) messageSize + chunkSize - 1) / chunkSize;

    for (juce::int64 i = 0; i < count; ++i)
    {
        const auto begin = (int) (i * messageSize / count);
        const auto end = (int) ((i + 1) * messageSize / count);
        chunks.push_back ({ begin, end - begin });
    }

    return chunks;
}

//==============================================================================
void SysexWriter::run()
{
    while (! threadShouldExit())
    {
        const auto wait = sendNextChunk();

        if (wait != 0)
            wakeUp.wait (wait);
    }
}

int SysexWriter::sendNextChunk()
{
    Pending* pending = nullptr;
    Chunk chunk{};
    bool ending = false; // a cancelled message that had begun to leave

    {
        const juce::ScopedLock guard (lock);

        if (queue.empty())
            return -1;

        pending = &queue.front();

        if (pending->isCancelled() && pending->nextChunk == 0)
        {
            traceUnsent (*pending, "cancelled");
            queue.pop_front();
            return 0;
        }

        ending = pending->isCancelled();

        if (! ending)
        {
            chunk = pending->chunks[pending->nextChunk];
            const auto now = clock();
            const auto wait = millisecondsUntilRoomFor (chunk.size, now);

            // Limited before it becomes an int: a slow enough pacing waits longer than an int can count.
            if (wait > 0.0)
                return (int) juce::jlimit (1.0, (double) longestNapMilliseconds, std::ceil (wait));

            account (chunk.size, now);

            if (pending->handle != nullptr && pending->nextChunk + 1 == pending->chunks.size())
                pending->handle->lastBytesLeave();
        }
    }

    // Sent without the lock: the port may block while the system's buffers are
    // full, and a request from the message thread must not wait for that. Only
    // this thread takes messages off the queue, and a message added meanwhile
    // goes behind this one, so `pending` stays valid and nothing is sent in
    // between.
    if (ending)
    {
        // What has left is ended at once, whatever the pacing: one byte.
        sendEndOfCancelled();

        const juce::ScopedLock guard (lock);
        traceUnsent (*pending, "cancelled, ended with an F7");
        queue.pop_front();
        return 0;
    }

    const auto sent = output.sendSysex (pending->bytes.data() + chunk.offset, chunk.size);

    if (sent && pending->handle != nullptr)
        pending->handle->bytesSent (chunk.offset + chunk.size, (int) pending->bytes.size());

    const juce::ScopedLock guard (lock);

    if (! sent)
    {
        // The rest of this message is useless now; what follows starts afresh with its own F0.
        traceUnsent (*pending, "the port refused a chunk");

        if (! pending->isCancelled())
            complete (std::move (pending->onFinished), false);

        queue.pop_front();
    }
    else if (++pending->nextChunk == pending->chunks.size())
    {
        complete (std::move (pending->onFinished), true);
        queue.pop_front();
    }

    return 0;
}

bool SysexWriter::sendEndOfCancelled()
{
    static constexpr juce::uint8 end = 0xF7;

    {
        const juce::ScopedLock guard (lock);
        account (1, clock());
    }

    return output.sendSysex (&end, 1);
}

//==============================================================================
// The system's buffers are a bucket that leaks `bytesPerSecond`: a chunk may go
// when, with it, no more than `burstSize` bytes are in the bucket. An empty
// bucket takes any chunk.
double SysexWriter::millisecondsUntilRoomFor (int numBytes, double now) const
{
    if (pacing.bytesPerSecond <= 0.0)
        return 0.0;

    const auto backlog = backlogAt (now);
    const auto excess = backlog + numBytes - pacing.burstSize;

    if (backlog <= 0.0 || excess <= 0.0)
        return 0.0;

    return excess * 1000.0 / pacing.bytesPerSecond;
}

double SysexWriter::backlogAt (double now) const
{
    const auto drained = (now - backlogTime) * pacing.bytesPerSecond / 1000.0;
    return juce::jmax (0.0, backlogBytes - drained);
}

void SysexWriter::account (int numBytes, double now)
{
    if (pacing.bytesPerSecond <= 0.0)
        return;

    backlogBytes = backlogAt (now) + numBytes;
    backlogTime = now;
}

//==============================================================================
void SysexWriter::complete (Completion onFinished, bool sentWhole)
{
    if (onFinished)
        juce::MessageManager::callAsync ([onFinished = std::move (onFinished), sentWhole] { onFinished (sentWhole); });
}

void SysexWriter::traceUnsent (const Pending& pending, const char* reason)
{
    const auto sentBytes = pending.nextChunk < pending.chunks.size() ? pending.chunks[pending.nextChunk].offset
                                                                     : (int) pending.bytes.size();

    traceUnsent ((int) pending.bytes.size(), sentBytes, reason);
}

void SysexWriter::traceUnsent (int totalBytes, int sentBytes, const char* reason)
{
    juce::Logger::outputDebugString ("SysEx of " + juce::String (totalBytes) + " bytes not sent whole ("
                                     + juce::String (sentBytes) + " sent): " + juce::String (reason));
}
