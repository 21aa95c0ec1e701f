// The assembly of the inputs' SysEx, port by port, as the input thread feeds
// it: pieces, channel and system messages and overflows in, whole messages and
// drops out.

#include "device/SysexAssembler.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;
using Reason = SysexAssembler::DropReason;

// Names each drop reason for the recorded lines; "?" would only show for a value outside the four.
const char* describe (Reason reason)
{
    switch (reason)
    {
        case Reason::noStart: return "no start";
        case Reason::interrupted: return "interrupted";
        case Reason::tooLong: return "too long";
        case Reason::overflow: return "overflow";
    }

    return "?";
}

// Writes down what comes out: "<port> @<time stamp> <hex bytes>" for a message,
// "drop <port> <reason> <bytes dropped>" for a drop.
struct Recorder : SysexAssembler::Delegate
{
    void sysexAssemblerDidAssemble (int port, const juce::MidiMessage& message) override
    {
        // The time stamp is cut to an int and the raw bytes are written as lowercase hex pairs
        // separated by spaces.
        lines.add (juce::String (port) + " @" + juce::String ((int) message.getTimeStamp()) + " "
                   + juce::String::toHexString (message.getRawData(), message.getRawDataSize(), 1));
    }

    void sysexAssemblerDidDrop (int port, Reason reason, size_t bytesDropped) override
    {
        lines.add ("drop " + juce::String (port) + " " + describe (reason) + " " + juce::String ((int) bytesDropped));
    }

    // Both callbacks append here, so the order of lines is the order in which the assembler
    // reported.
    juce::StringArray lines;
};

// One input event for the feed; bytes go unused for overflow and forget, and the port is ignored
// for overflow.
struct Step
{
    enum Kind
    {
        piece,
        message,
        overflow,
        forget
    };

    Kind kind;
    int port;
    Bytes bytes;
};

Step piece (int port, Bytes bytes) { return { Step::piece, port, std::move (bytes) }; }
Step message (int port, Bytes bytes) { return { Step::message, port, std::move (bytes) }; }
Step overflow() { return { Step::overflow, 0, {} }; }
Step forget (int port) { return { Step::forget, port, {} }; }

// Feeds the steps, each with its index as its time stamp.
juce::StringArray feed (SysexAssembler& assembler, Recorder& recorder, const std::vector<Step>& steps)
{
    // The loop index doubles as the time stamp, so "@3" in an expected line means the fourth step.
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];

        switch (step.kind)
        {
            case Step::piece:
                // SysEx pieces take a size_t length while whole messages take an int.
                assembler.addSysexPiece (step.port, step.bytes.data(), step.bytes.size(), (double) i);
                break;
            case Step::message:
                assembler.addMessage (step.port, step.bytes.data(), (int) step.bytes.size(), (double) i);
                break;
            case Step::overflow: assembler.inputDidOverflow(); break;
            case Step::forget: assembler.forgetPort (step.port); break;
        }
    }

    // Returned by copy so a case compares the full record after all steps.
    return recorder.lines;
}
} // namespace

// With a limit of 8 the cases trace the rules. A SysEx is delivered only when whole, stamped with
// its first piece's time, while other ports' messages pass straight through. A piece without F0 is
// reported once as "no start" and the rest up to F7 is skipped silently. A new F0 or a channel
// message on the same port drops the unfinished bytes as "interrupted", while real-time bytes pass
// through without ending it. An overflow drops every port's unfinished SysEx and turns the next
// startless piece into an "overflow" loss.
TEST (SysexAssembler, DeliversEachPortsSysExOnlyWholeAndDropsWhatCannotBeOnceEach)
{
    struct Case
    {
        const char* label;
        // In the limit cases a non-F7 eighth byte already leaves no room for F7, so the 7 bytes
        // held before it are reported and everything up to the next F7 is skipped.
        std::vector<Step> steps;
        // The expected lines are in report order. In the first overflow case, port 1's SysEx
        // finished before the overflow and is still delivered, while ports 0 and 2 lose 2 and 3
        // bytes.
        juce::StringArray out;
    };

    // The table's limit: 8 bytes, F0 and F7 counted.
    const Case cases[] = {
        { "whole in one piece", { piece (2, { 0xF0, 0x01, 0x02, 0xF7 }) }, { "2 @0 f0 01 02 f7" } },
        { "whole in many pieces, stamped with its first piece's time",
          { piece (2, { 0xF0, 0x01 }), piece (2, { 0x02, 0x03 }), piece (2, { 0x04 }), piece (2, { 0x05, 0xF7 }) },
          { "2 @0 f0 01 02 03 04 05 f7" } },
        { "pieces of two ports interleaved",
          { piece (2, { 0xF0, 0x0A }),
            piece (0, { 0xF0, 0x01 }),
            piece (2, { 0x0B }),
            piece (0, { 0x02, 0xF7 }),
            piece (2, { 0x0C, 0xF7 }) },
          { "0 @1 f0 01 02 f7", "2 @0 f0 0a 0b 0c f7" } },
        { "a piece without a start, then the rest of its message, then a whole one",
          { piece (0, { 0x01, 0x02 }),
            piece (0, { 0x03 }),
            piece (0, { 0x04, 0xF7 }),
            piece (0, { 0xF0, 0x05, 0xF7 }) },
          { "drop 0 no start 0", "0 @3 f0 05 f7" } },
        { "an F0 inside an unfinished SysEx starts the next one",
          { piece (0, { 0xF0, 0x01, 0x02 }), piece (0, { 0xF0, 0x03 }), piece (0, { 0x04, 0xF7 }) },
          { "drop 0 interrupted 3", "0 @1 f0 03 04 f7" } },
        { "an F0 in the middle of a piece",
          { piece (0, { 0xF0, 0x01, 0xF0, 0x02, 0xF7 }) },
          { "drop 0 interrupted 2", "0 @0 f0 02 f7" } },
        { "an unfinished SysEx on one port is not ended by a start on another",
          { piece (0, { 0xF0, 0x01 }), piece (2, { 0xF0, 0x0A, 0xF7 }), piece (0, { 0x02, 0xF7 }) },
          { "2 @1 f0 0a f7", "0 @0 f0 01 02 f7" } },
        { "at the limit, and one byte over it with the rest of that message skipped",
          { piece (0, { 0xF0, 1, 2, 3, 4, 5, 6, 0xF7 }),
            piece (0, { 0xF0, 1, 2, 3, 4, 5 }),
            piece (0, { 6, 7 }),
            piece (0, { 8, 0xF7 }),
            piece (0, { 0xF0, 9, 0xF7 }) },
          { "0 @0 f0 01 02 03 04 05 06 f7", "drop 0 too long 7", "0 @4 f0 09 f7" } },
        { "channel messages between pieces of a SysEx on another port keep their order and times",
          { piece (2, { 0xF0, 0x0A }),
            message (0, { 0x90, 0x3C, 0x64 }),
            piece (2, { 0x0B }),
            message (1, { 0xB0, 0x07, 0x7F }),
            message (0, { 0x80, 0x3C, 0x00 }),
            piece (2, { 0xF7 }) },
          { "0 @1 90 3c 64", "1 @3 b0 07 7f", "0 @4 80 3c 00", "2 @0 f0 0a 0b f7" } },
        { "a channel message on the SysEx's own port ends it",
          { piece (0, { 0xF0, 0x01 }), message (0, { 0x90, 0x3C, 0x64 }), piece (0, { 0x02, 0xF7 }) },
          { "drop 0 interrupted 2", "0 @1 90 3c 64" } },
        { "a real-time message on the SysEx's own port does not",
          { piece (0, { 0xF0, 0x01 }), message (0, { 0xF8 }), piece (0, { 0x02, 0xF8, 0xF7 }) },
          { "0 @1 f8", "0 @2 f8", "0 @0 f0 01 02 f7" } },
        { "an overflow drops the SysEx in assembly on every port, and the rest of them",
          { piece (0, { 0xF0, 0x01 }),
            piece (2, { 0xF0, 0x0A, 0x0B }),
            piece (1, { 0xF0, 0x11, 0xF7 }),
            overflow(),
            piece (0, { 0x02, 0xF7 }),
            piece (2, { 0x0C }),
            piece (2, { 0x0D, 0xF7 }),
            piece (0, { 0xF0, 0x03, 0xF7 }) },
          { "1 @2 f0 11 f7", "drop 0 overflow 2", "drop 2 overflow 3", "0 @7 f0 03 f7" } },
        { "a piece without a start after an overflow lost its start in it",
          { piece (2, { 0xF0, 0x0A, 0xF7 }), overflow(), piece (2, { 0x0B, 0x0C }), piece (2, { 0x0D, 0xF7 }) },
          { "2 @0 f0 0a f7", "drop 2 overflow 0" } },
        { "after an overflow, a new start is taken as usual and a later piece without one is no loss of it",
          { piece (2, { 0xF0, 0x0A, 0xF7 }), overflow(), piece (2, { 0xF0, 0x0B, 0xF7 }), piece (2, { 0x0C, 0xF7 }) },
          { "2 @0 f0 0a f7", "2 @2 f0 0b f7", "drop 2 no start 0" } },
        { "a second overflow while the rest of a dropped SysEx is skipped: what comes without a start is its loss",
          { piece (0, { 0xF0, 0x01 }),
            overflow(),
            piece (0, { 0x02 }),
            overflow(),
            piece (0, { 0x03, 0xF7 }),
            piece (0, { 0xF0, 0x04, 0xF7 }) },
          { "drop 0 overflow 2", "drop 0 overflow 0", "0 @5 f0 04 f7" } },
        { "an overflow while the rest of an interrupted SysEx is skipped",
          { piece (0, { 0xF0, 0x01 }), message (0, { 0x90, 0x3C, 0x64 }), overflow(), piece (0, { 0x02, 0xF7 }) },
          { "drop 0 interrupted 2", "0 @1 90 3c 64", "drop 0 overflow 0" } },
        { "an overflow while the rest of a SysEx too long is skipped",
          { piece (0, { 0xF0, 1, 2, 3, 4, 5, 6, 7 }), overflow(), piece (0, { 8, 0xF7 }) },
          { "drop 0 too long 7", "drop 0 overflow 0" } },
        { "a port let go forgets its unfinished SysEx without a report",
          { piece (0, { 0xF0, 0x01 }), forget (0), piece (0, { 0x02, 0xF7 }) },
          { "drop 0 no start 0" } },
    };

    // A fresh assembler per case means no state carries over between them.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Recorder recorder;
        // The second argument sets this assembler's size limit, with F0 and F7 included.
        SysexAssembler assembler (recorder, 8);
        EXPECT_EQ (feed (assembler, recorder, c.steps), c.out);
    }
}

TEST (SysexAssembler, TakesSysExOfAMebibyteInSequencerSizedPiecesAndNoMore)
{
    // The default limit must hold at least a mebibyte of SysEx.
    ASSERT_GE (SysexAssembler::defaultMaxSysexBytes, (size_t) 1024 * 1024);

    // One message is exactly at the default limit and one is a byte over it.
    for (const auto size : { SysexAssembler::defaultMaxSysexBytes, SysexAssembler::defaultMaxSysexBytes + 1 })
    {
        SCOPED_TRACE ((juce::int64) size);
        Bytes sysex (size, 0x55);
        sysex.front() = 0xF0;
        sysex.back() = 0xF7;

        struct Sizes : SysexAssembler::Delegate
        {
            void sysexAssemblerDidAssemble (int, const juce::MidiMessage& m) override
            {
                delivered.push_back ((size_t) m.getRawDataSize());
            }
            void sysexAssemblerDidDrop (int, Reason r, size_t) override { drops.push_back (r); }

            std::vector<size_t> delivered;
            std::vector<Reason> drops;
        } sizes;

        SysexAssembler assembler (sizes);

        // The message is fed in 256-byte pieces, the last one shorter when the size is not a
        // multiple, all on port 2 at time 0.
        for (size_t offset = 0; offset < sysex.size(); offset += 256)
            assembler.addSysexPiece (2, sysex.data() + offset, juce::jmin ((size_t) 256, sysex.size() - offset), 0.0);

        // At the limit one message of the full size arrives. One byte over it, nothing arrives and
        // exactly one tooLong drop is reported, not one per later piece.
        if (size <= SysexAssembler::defaultMaxSysexBytes)
        {
            EXPECT_EQ (sizes.delivered, std::vector<size_t>{ size });
            EXPECT_TRUE (sizes.drops.empty());
        }
        else
        {
            EXPECT_TRUE (sizes.delivered.empty());
            EXPECT_EQ (sizes.drops, std::vector<Reason>{ Reason::tooLong });
        }
    }
}

TEST (SysexAssembler, ADropIsTracedWithItsPortAndWhatWasLost)
{
    struct Nobody : SysexAssembler::Delegate
    {
        void sysexAssemblerDidAssemble (int, const juce::MidiMessage&) override {}
        void sysexAssemblerDidDrop (int, Reason, size_t) override {}
    } nobody;

    // describeDrop works on a const assembler whose delegate ignores everything; it only formats
    // text around the port name.
    const SysexAssembler assembler (nobody);
    const juce::String port ("Quorvel Controller MIDI 3");

    // The noStart text leaves out the byte count, which the cases above always report as 0 for
    // that reason.
    EXPECT_EQ (assembler.describeDrop (port, Reason::noStart, 0),
               "MIDI in Quorvel Controller MIDI 3: dropped a SysEx piece that came without its start");
    EXPECT_EQ (assembler.describeDrop (port, Reason::interrupted, 4096),
               "MIDI in Quorvel Controller MIDI 3: dropped an unfinished SysEx of 4096 bytes, interrupted by "
               "another message");
    // The tooLong text names the limit, 1048576 for a default assembler, not the count passed in.
    EXPECT_EQ (assembler.describeDrop (port, Reason::tooLong, 1048575),
               "MIDI in Quorvel Controller MIDI 3: dropped a SysEx longer than 1048576 bytes");
    // The overflow and interrupted texts give the number of bytes lost.
    EXPECT_EQ (assembler.describeDrop (port, Reason::overflow, 70000),
               "MIDI in Quorvel Controller MIDI 3: input overflow, dropped an unfinished SysEx of 70000 bytes");
}
