/*
 * Checks that SysexWriter cuts a SysEx message into nearly equal chunks, sends a one-chunk message
 * at once on the caller's thread and longer ones from another thread, paced by the room in the
 * port's buffers and their drain rate. RecordingOutput keeps each chunk with the thread that sent
 * it and can refuse chosen sends. Completions are collected by turning the message loop, and
 * ManualClock lets a test set the time the writer sees. The cases cover order behind a long
 * message, destruction, refused chunks, cancelling through a handle, and the per-chunk reports a
 * handle receives.
 */
#include "device/SysexWriter.h"
#include "support/MessageLoop.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

namespace
{
using Bytes = std::vector<juce::uint8>;

// An output that keeps every send, with the thread it came from, and refuses
// the sends whose numbers (0, 1, ...) it is told.
class RecordingOutput : public MidiPortAccess::Output
{
public:
    // The callback runs before the lock is taken and before the attempt is counted, so it sees the
    // handle's state just before the port takes the bytes.
    bool sendSysex (const juce::uint8* bytes, int numBytes) override
    {
        if (onSend)
            onSend (bytes, numBytes);

        const std::lock_guard<std::mutex> guard (lock);
        // Refused attempts are numbered too, so `refused = { 1 }` refuses the second call even
        // though the first one was kept.
        const auto number = (int) attempts++;

        // A refused send is neither kept nor given a thread, so getChunks holds only what the port
        // took.
        if (refused.count (number) > 0)
            return false;

        chunks.emplace_back (bytes, bytes + numBytes);
        threads.push_back (std::this_thread::get_id());
        return true;
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return { "Recording", "rec" }; }

    // Returns a copy under the lock, because the writer's thread may still be appending while the
    // test reads.
    std::vector<Bytes> getChunks() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return chunks;
    }

    size_t numChunks() const { return getChunks().size(); }

    std::vector<std::thread::id> getThreads() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return threads;
    }

    // Attempt numbers to refuse; set before the first send, since it is read without the lock.
    std::set<int> refused;

    // Called on the sending thread as each send begins; set before sending.
    std::function<void (const juce::uint8* bytes, int numBytes)> onSend;

private:
    mutable std::mutex lock;
    size_t attempts = 0;
    std::vector<Bytes> chunks;
    std::vector<std::thread::id> threads;
};

// F0, `numDataBytes` bytes counting up from 0 (within 7 bits), F7.
Bytes sysex (int numDataBytes, juce::uint8 first = 0)
{
    Bytes message{ 0xF0 };

    for (int i = 0; i < numDataBytes; ++i)
        message.push_back ((juce::uint8) ((first + i) & 0x7F));

    message.push_back (0xF7);
    return message;
}

// Concatenates the chunks in the order they were sent, so a test can compare what left with the
// message byte for byte.
Bytes joined (const std::vector<Bytes>& chunks)
{
    Bytes all;

    for (const auto& chunk : chunks)
        all.insert (all.end(), chunk.begin(), chunk.end());

    return all;
}

// Chunks of 8 bytes with a drain rate of zero, used by tests that run without a clock of their
// own.
constexpr SysexWriter::Pacing unpaced{ 8, 8, 0.0 };

// Collects completions, which must come on the message thread.
struct Completions
{
    // The returned completion captures `this`, so the Completions must outlive every write that
    // uses it; results is only touched on the message thread, so it has no lock.
    SysexWriter::Completion next()
    {
        return [this] (bool sentWhole)
        {
            offMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
            results.push_back (sentWhole);
        };
    }

    // Turns the message loop, where completions are delivered, and passes on whether the count was
    // reached.
    bool waitFor (size_t count)
    {
        return MessageLoop::runUntil ([this, count] { return results.size() >= count; });
    }

    std::vector<bool> results;
    int offMessageThread = 0;
};

// A clock that moves only when the test moves it.
struct ManualClock
{
    SysexWriter::Clock function()
    {
        // `now` is atomic because the writer reads the clock on its own thread while the test sets
        // it.
        return [this] { return now.load(); };
    }

    // Moves on by `step` at every turn of the message loop until `condition` holds.
    bool runUntil (const std::function<bool()>& condition, double step = 5.0)
    {
        // The step is added before the condition is checked, so with the default 5 ms and a drain
        // rate of 1 byte per ms, a 10-byte chunk's room comes back every two turns.
        return MessageLoop::runUntil (
            [&]
            {
                now = now + step;
                return condition();
            });
    }

    std::atomic<double> now{ 0.0 };
};

bool waitForChunks (const RecordingOutput& output, size_t count)
{
    // Chunks of long messages are sent on the writer's thread, so the test turns the loop until
    // enough have been kept.
    return MessageLoop::runUntil ([&] { return output.numChunks() >= count; });
}
} // namespace

//==============================================================================
TEST (SysexWriterSplit, CutsAsFewChunksAsTheSizeAllowsOfNearlyEqualSize)
{
    struct Case
    {
        int messageSize;
        int chunkSize;
        std::vector<int> sizes;
    };

    // The expected sizes put the boundaries at k times the message size over the chunk count,
    // rounded down: 10 bytes in 4 chunks cut at 0, 2, 5, 7 and 10, giving 2, 3, 2, 3; 1025 in 3
    // cut at 0, 341, 683, 1025.
    const Case cases[] = {
        { 0, 512, {} },
        { 2, 512, { 2 } },
        { 511, 512, { 511 } },
        { 512, 512, { 512 } },
        { 513, 512, { 256, 257 } },
        { 1024, 512, { 512, 512 } },
        { 1025, 512, { 341, 342, 342 } },
        { 10, 3, { 2, 3, 2, 3 } },
        { 5, 1, { 1, 1, 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.messageSize) + " bytes in chunks of " + juce::String (c.chunkSize));
        const auto chunks = SysexWriter::split (c.messageSize, c.chunkSize);

        std::vector<int> sizes;
        int expectedOffset = 0;

        for (const auto& chunk : chunks)
        {
            // Each chunk must start where the previous one ended, so no byte is skipped or sent
            // twice.
            EXPECT_EQ (chunk.offset, expectedOffset);
            expectedOffset += chunk.size;
            sizes.push_back (chunk.size);
        }

        EXPECT_EQ (sizes, c.sizes);
    }

    // A large message: every byte in exactly one chunk, none beyond the size.
    const auto chunks = SysexWriter::split (1024 * 1024 + 7, 512);
    // 1048583 bytes over 512 rounds up to 2049 chunks, and 1048583 / 2049 is about 511.75, so
    // every chunk is 511 or 512.
    EXPECT_EQ (chunks.size(), 2049u);
    EXPECT_EQ (chunks.back().offset + chunks.back().size, 1024 * 1024 + 7);

    for (const auto& chunk : chunks)
        ASSERT_TRUE (chunk.size == 511 || chunk.size == 512) << chunk.size;
}

//==============================================================================
TEST (SysexWriter, AMessageOfOneChunkGoesOutAtOnceOnTheCallersThread)
{
    RecordingOutput output;
    Completions completions;
    SysexWriter writer (output, SysexWriter::Pacing::forUsbMidi());

    // Both writes are checked right after they return, without turning the message loop, so they
    // must have been sent inside write itself; sysex (510) is 512 bytes.
    writer.write ({ 0xF0, 0x00, 0x21, 0x45, 0x02, 0x7F, 0xF7 }, completions.next());
    writer.write (sysex (510), completions.next());

    ASSERT_EQ (output.getChunks(), (std::vector<Bytes>{ { 0xF0, 0x00, 0x21, 0x45, 0x02, 0x7F, 0xF7 }, sysex (510) }));
    EXPECT_EQ (output.getThreads(), std::vector<std::thread::id> (2, std::this_thread::get_id()));

    // Even sends made at once are completed later on the message loop, never inside write.
    ASSERT_TRUE (completions.waitFor (2));
    EXPECT_EQ (completions.results, (std::vector<bool>{ true, true }));
    EXPECT_EQ (completions.offMessageThread, 0);
}

TEST (SysexWriter, ALongMessageLeavesInChunksFramedByItsOwnF0AndF7)
{
    // With chunks of 8, 7 data bytes make 9 bytes in 2 chunks, 15 make 17 bytes in 3, and 100 make
    // 102 bytes in 13.
    for (const auto numDataBytes : { 7, 8, 14, 15, 100 })
    {
        SCOPED_TRACE (numDataBytes);
        RecordingOutput output;
        Completions completions;
        const auto message = sysex (numDataBytes);

        {
            // The writer is destroyed inside the block, so its thread is gone before the chunks
            // are read.
            SysexWriter writer (output, unpaced);
            writer.write (message, completions.next());
            ASSERT_TRUE (completions.waitFor (1));
        }

        const auto chunks = output.getChunks();
        ASSERT_EQ (chunks.size(), SysexWriter::split ((int) message.size(), unpaced.chunkSize).size());
        ASSERT_GE (chunks.size(), 2u);

        for (size_t i = 0; i < chunks.size(); ++i)
        {
            const auto& chunk = chunks[i];
            EXPECT_LE (chunk.size(), 8u);
            // Only the first chunk may start with F0 and only the last may end with F7, since the
            // data bytes can be neither.
            EXPECT_EQ (chunk.front() == 0xF0, i == 0) << "chunk " << i;
            EXPECT_EQ (chunk.back() == 0xF7, i == chunks.size() - 1) << "chunk " << i;
        }

        EXPECT_EQ (joined (chunks), message);
        EXPECT_EQ (completions.results, std::vector<bool>{ true });
        EXPECT_NE (output.getThreads().front(), std::this_thread::get_id());
    }
}

TEST (SysexWriter, ChunksLeaveNoFasterThanTheBuffersDrain)
{
    // 1 byte per millisecond; two chunks of 10 bytes fit in the buffers at once.
    RecordingOutput output;
    ManualClock clock;
    Completions completions;
    // Chunks of 10, 20 bytes of buffer room, 1000 bytes per second on the manual clock, which
    // starts at 0.
    SysexWriter writer (output, { 10, 20, 1000.0 }, clock.function());

    writer.write (sysex (68), completions.next()); // 70 bytes: seven chunks of 10

    struct Step
    {
        double now;
        size_t chunksSent;
    };

    // Two chunks at once, then one each time one has drained; after a long
    // pause no more than two at once again.
    const Step steps[] = { { 0.0, 2 },   { 9.9, 2 },   { 10.0, 3 },  { 19.9, 3 },
                           { 100.0, 5 }, { 109.9, 5 }, { 110.0, 6 }, { 120.0, 7 } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.now);
        clock.now = step.now;
        ASSERT_TRUE (waitForChunks (output, step.chunksSent));
        MessageLoop::run (30); // time enough for a chunk that should not go yet
        EXPECT_EQ (output.numChunks(), step.chunksSent);
    }

    ASSERT_TRUE (completions.waitFor (1));
    EXPECT_EQ (joined (output.getChunks()), sysex (68));
}

TEST (SysexWriter, WhatIsWrittenDuringALongMessageWaitsBehindIt)
{
    RecordingOutput output;
    ManualClock clock;
    Completions completions;
    SysexWriter writer (output, { 10, 20, 1000.0 }, clock.function());

    writer.write (sysex (48), completions.next());
    // The clock stays at 0, so after two chunks the 20 bytes of room are full.
    ASSERT_TRUE (waitForChunks (output, 2));

    // Short enough for one chunk, and the buffers have room for it: it still waits.
    clock.now = 15.0;
    // At 15 ms only 5 bytes remain buffered, so the 3-byte message would fit, yet it must wait for
    // the last three chunks of the long one.
    writer.write ({ 0xF0, 0x01, 0xF7 }, completions.next());
    writer.write (sysex (18, 0x40), completions.next());
    ASSERT_TRUE (clock.runUntil ([&] { return completions.results.size() >= 3; }));
    EXPECT_EQ (completions.results, (std::vector<bool>{ true, true, true }));

    auto expected = sysex (48);
    expected.insert (expected.end(), { 0xF0, 0x01, 0xF7 });
    const auto last = sysex (18, 0x40);
    expected.insert (expected.end(), last.begin(), last.end());
    // Messages leave in the order they were written, each whole before the next.
    EXPECT_EQ (joined (output.getChunks()), expected);
}

TEST (SysexWriter, DestroyingItDropsWhatIsUnsentAndReportsItNotSent)
{
    RecordingOutput output;
    ManualClock clock;
    Completions completions;
    StderrCapture capture;

    {
        // The clock never moves here, so after the first two chunks nothing more can leave before
        // the writer is destroyed.
        SysexWriter writer (output, { 10, 20, 1000.0 }, clock.function());
        writer.write (sysex (48), completions.next());
        writer.write ({ 0xF0, 0x01, 0xF7 }, completions.next());
        ASSERT_TRUE (waitForChunks (output, 2));
    }

    ASSERT_TRUE (completions.waitFor (2));
    // Both unsent messages are completed with false, the partly sent one included, and on the
    // message thread.
    EXPECT_EQ (completions.results, (std::vector<bool>{ false, false }));
    EXPECT_EQ (completions.offMessageThread, 0);
    EXPECT_EQ (output.numChunks(), 2u);

    const auto lines = capture.lines();
    EXPECT_TRUE (lines.contains ("SysEx of 50 bytes not sent whole (20 sent): the output was closed"))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("SysEx of 3 bytes not sent whole (0 sent): the output was closed"));
}

TEST (SysexWriter, AChunkThePortRefusesEndsItsMessageButNotTheNext)
{
    struct Case
    {
        const char* what;
        int refusedSend;
        const char* trace;
    };

    const Case cases[] = {
        { "a chunk of a long message", 1, "SysEx of 30 bytes not sent whole (10 sent): the port refused a chunk" },
        { "a message sent at once", 0, "SysEx of 5 bytes not sent whole (0 sent): the port refused a chunk" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingOutput output;
        output.refused = { c.refusedSend };
        Completions completions;
        StderrCapture capture;
        // Chunks of 10 without pacing, so every chunk may go as soon as the previous one is sent.
        SysexWriter writer (output, { 10, 10, 0.0 });

        // sysex (3) is 5 bytes and goes at once as send 0; sysex (28) is 30 bytes in three chunks,
        // where send 1 is the second chunk.
        const auto first = c.refusedSend == 0 ? sysex (3) : sysex (28);
        writer.write (first, completions.next());
        writer.write (sysex (3, 0x10), completions.next());

        ASSERT_TRUE (completions.waitFor (2));
        EXPECT_EQ (completions.results, (std::vector<bool>{ false, true }));

        auto chunks = output.getChunks();
        ASSERT_FALSE (chunks.empty());
        EXPECT_EQ (chunks.back(), sysex (3, 0x10));
        chunks.pop_back();

        // The refused message is not closed with an F7: no kept chunk before the last message ends
        // with one.
        for (const auto& chunk : chunks)
            EXPECT_NE (chunk.back(), 0xF7);

        EXPECT_TRUE (capture.lines().contains (c.trace)) << capture.text();
    }
}

//==============================================================================
namespace
{
// A handle that writes down the reports of the bytes sent.
struct RecordingHandle : SysexWriter::Handle
{
    // Called on whatever thread sent the chunk, hence the lock.
    void bytesSent (int sent, int total) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        reports.emplace_back (sent, total);
    }

    std::vector<std::pair<int, int>> getReports() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return reports;
    }

    mutable std::mutex lock;
    std::vector<std::pair<int, int>> reports;
};
} // namespace

TEST (SysexWriter, ACancelledMessageLeavesNoFurtherChunkEndsWhatLeftWithAnF7AndIsNotCompleted)
{
    enum class When
    {
        beforeItIsWritten,
        whileItWaitsBehindAnother,
        afterTwoOfItsChunks,
        afterTwoOfItsChunksJustBeforeTheWriterGoes
    };

    struct Case
    {
        const char* what;
        When when;
        const char* trace;
    };

    const Case cases[] = {
        { "before it is written", When::beforeItIsWritten, "SysEx of 50 bytes not sent whole (0 sent): cancelled" },
        { "while it waits behind another",
          When::whileItWaitsBehindAnother,
          "SysEx of 50 bytes not sent whole (0 sent): cancelled" },
        { "after two of its chunks",
          When::afterTwoOfItsChunks,
          "SysEx of 50 bytes not sent whole (20 sent): cancelled, ended with an F7" },
        { "after two of its chunks, just before the writer goes",
          When::afterTwoOfItsChunksJustBeforeTheWriterGoes,
          "SysEx of 50 bytes not sent whole (20 sent): cancelled, ended with an F7" },
    };

    // Chunks of 10 bytes, two of them let into the buffers at once, one more
    // for each 10 ms that pass on the test's clock.
    const SysexWriter::Pacing pacing{ 10, 20, 1000.0 };
    // 30 bytes in three chunks ahead of the cancelled message, which is 50 bytes in five.
    const auto ahead = sysex (28, 0x30); // three chunks
    const auto cancelled = sysex (48);   // five chunks
    const auto behind = sysex (3, 0x10);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingOutput output;
        ManualClock clock;
        Completions completions;
        StderrCapture capture;
        const auto handle = std::make_shared<RecordingHandle>();
        Bytes expected;

        {
            SysexWriter writer (output, pacing, clock.function());

            switch (c.when)
            {
                case When::beforeItIsWritten:
                    handle->cancel();
                    writer.write (cancelled, completions.next(), handle);
                    break;

                case When::whileItWaitsBehindAnother:
                    writer.write (ahead, completions.next());
                    writer.write (cancelled, completions.next(), handle);
                    // Two chunks of the message ahead fill the buffers; the cancelled one is still
                    // queued when cancel is called.
                    ASSERT_TRUE (waitForChunks (output, 2));
                    handle->cancel();
                    expected = ahead;
                    break;

                case When::afterTwoOfItsChunks:
                case When::afterTwoOfItsChunksJustBeforeTheWriterGoes:
                    writer.write (cancelled, completions.next(), handle);
                    ASSERT_TRUE (waitForChunks (output, 2));
                    handle->cancel();
                    // The 20 bytes of its two sent chunks, then a lone F7 that closes the message
                    // on the port.
                    expected.assign (cancelled.begin(), cancelled.begin() + 20);
                    expected.push_back (0xF7);
                    break;
            }

            if (c.when == When::afterTwoOfItsChunksJustBeforeTheWriterGoes)
            {
                // Its thread may have ended the message or not: the F7 goes once all the same.
            }
            else
            {
                writer.write (behind, completions.next());
                expected.insert (expected.end(), behind.begin(), behind.end());

                // Time enough for every chunk of the cancelled message, had it gone on.
                const auto numCompletions = c.when == When::whileItWaitsBehindAnother ? 2u : 1u;
                ASSERT_TRUE (clock.runUntil ([&] { return completions.results.size() >= numCompletions; }));
                // By 200 ms on the clock, 200 bytes could have drained, far more than the 50 of
                // the cancelled message.
                ASSERT_TRUE (clock.runUntil ([&] { return clock.now > 200.0; }));
            }
        }

        MessageLoop::run (30);
        EXPECT_EQ (joined (output.getChunks()), expected);
        // The wait above already ran until the expected number of completions, so a false here
        // could only come from the cancelled message.
        EXPECT_EQ (std::count (completions.results.begin(), completions.results.end(), false), 0)
            << "a cancelled message is completed by nobody";
        EXPECT_TRUE (capture.lines().contains (c.trace)) << capture.text();

        // The reports stop with the last chunk that left.
        const auto reports = handle->getReports();
        const auto sentOfIt =
            c.when == When::afterTwoOfItsChunks || c.when == When::afterTwoOfItsChunksJustBeforeTheWriterGoes ? 2u : 0u;
        // One report per chunk that left; the closing F7 adds none, and a message cancelled before
        // any chunk gets no reports.
        EXPECT_EQ (reports.size(), sentOfIt);
        EXPECT_FALSE (handle->haveLastBytesLeft());
    }
}

TEST (SysexWriter, AMessagesLastBytesAreMarkedJustBeforeThePortTakesThemAndEachChunkIsReported)
{
    for (const auto numDataBytes : { 3, 48 }) // one chunk, sent at once; five chunks, on the writer's thread
    {
        SCOPED_TRACE (numDataBytes);
        RecordingOutput output;
        Completions completions;
        const auto handle = std::make_shared<RecordingHandle>();

        // What a receiver that answers the whole message at once would find.
        std::mutex marksLock;
        std::vector<bool> marks;
        // Records on the sending thread, just before each send is kept, whether the handle already
        // says its last bytes left.
        output.onSend = [&] (const juce::uint8*, int)
        {
            const std::lock_guard<std::mutex> guard (marksLock);
            marks.push_back (handle->haveLastBytesLeft());
        };

        SysexWriter writer (output, { 10, 10, 0.0 });
        writer.write (sysex (numDataBytes), completions.next(), handle);
        ASSERT_TRUE (completions.waitFor (1));
        EXPECT_EQ (completions.results, std::vector<bool>{ true });

        // 5 bytes make one chunk and 50 make five, so only the last send of each must find the
        // mark set.
        const auto numChunks = SysexWriter::split (numDataBytes + 2, 10).size();
        std::vector<bool> expectedMarks (numChunks, false);
        expectedMarks.back() = true;
        std::vector<std::pair<int, int>> expectedReports;

        // Each report gives the bytes sent so far and the total: for 50 bytes (10, 50), (20, 50)
        // up to (50, 50).
        for (const auto& chunk : SysexWriter::split (numDataBytes + 2, 10))
            expectedReports.emplace_back (chunk.offset + chunk.size, numDataBytes + 2);

        // The lock is taken because marks was filled on the writer's thread.
        const std::lock_guard<std::mutex> guard (marksLock);
        EXPECT_EQ (marks, expectedMarks);
        EXPECT_EQ (handle->getReports(), expectedReports);
    }
}
