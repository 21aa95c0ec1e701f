#include "device/AlsaErrorTrace.h"
#include "support/StderrCapture.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

// alsa-lib is real here. A sequencer name that no configuration knows makes
// it fail to open, and say so, on any machine, with or without a sequencer.
namespace
{
constexpr auto missingSequencer = "quorvel-no-such-sequencer";

// Opens a sequencer as the framework's listing does, and closes it again.
void openSequencer (const char* name)
{
    snd_seq_t* sequencer = nullptr;

    if (snd_seq_open (&sequencer, name, SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) >= 0)
        snd_seq_close (sequencer);
}

juce::Array<juce::MidiDeviceInfo> somePorts()
{
    juce::Array<juce::MidiDeviceInfo> ports;
    ports.add ({ "Midi Through Port-0", "14-0" });
    return ports;
}

enum class Look
{
    sequencerMissing,         // the listing cannot open the sequencer, and lists nothing
    portsListed,              // the listing lists ports, and alsa-lib says nothing
    portsListedWithComplaint, // the listing lists ports, and alsa-lib complains twice
};

juce::Array<juce::MidiDeviceInfo> look (AlsaErrorTrace& trace, Look kind)
{
    return trace.listPorts (
        [kind]() -> juce::Array<juce::MidiDeviceInfo>
        {
            switch (kind)
            {
                case Look::sequencerMissing: openSequencer (missingSequencer); return {};
                case Look::portsListed: return somePorts();
                case Look::portsListedWithComplaint: openSequencer ("hw:CARD=quorvel-none"); return somePorts();
            }

            return {};
        });
}

// What was written since the last call, as lines.
class NewLines
{
public:
    juce::StringArray take()
    {
        auto lines = capture.lines();
        lines.removeRange (0, seen);
        seen += lines.size();
        return lines;
    }

private:
    StderrCapture capture;
    int seen = 0;
};

bool isUnavailableLine (const juce::String& line)
{
    return line.startsWith ("MIDI ports unavailable until the ALSA sequencer can be opened (") && line.endsWith (")");
}
} // namespace

TEST (AlsaErrorTrace, ASequencerThatCannotBeOpenedIsOneLineInTheApplicationsWordsHoweverOftenItIsLookedFor)
{
    NewLines output;
    AlsaErrorTrace trace (missingSequencer);

    for (int tick = 0; tick < 10; ++tick)
    {
        EXPECT_TRUE (look (trace, Look::sequencerMissing).isEmpty());
        EXPECT_TRUE (look (trace, Look::sequencerMissing).isEmpty());
    }

    const auto lines = output.take();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (isUnavailableLine (lines[0])) << lines[0];
    // alsa-lib's reason, without its own banner.
    EXPECT_TRUE (lines[0].contains ("Unknown SEQ quorvel-no-such-sequencer")) << lines[0];
    EXPECT_FALSE (lines[0].contains ("ALSA lib"));
}

TEST (AlsaErrorTrace, EachChangeIsOneLineAndAComplaintComesAgainOnlyOnceTheSequencerIsBack)
{
    struct Step
    {
        Look look;
        std::vector<const char*> newLines; // how each begins, in order
    };

    const auto complaint1 = "alsa-lib: conf.c:"; // the unknown card
    const auto complaint2 = "alsa-lib: seq.c:";  // the unknown sequencer it asked for
    const auto unavailable = "MIDI ports unavailable until the ALSA sequencer can be opened (";
    const auto back = "ALSA sequencer open again: MIDI ports available";

    const Step steps[] = {
        { Look::portsListed, {} },
        { Look::portsListedWithComplaint, { complaint1, complaint2 } },
        { Look::portsListedWithComplaint, {} },
        { Look::portsListed, {} },
        { Look::portsListedWithComplaint, {} },
        { Look::sequencerMissing, { unavailable } },
        { Look::sequencerMissing, {} },
        { Look::portsListed, { back } },
        { Look::portsListedWithComplaint, { complaint1, complaint2 } },
        { Look::sequencerMissing, { unavailable } },
        { Look::portsListedWithComplaint, { back, complaint1, complaint2 } },
    };

    NewLines output;
    AlsaErrorTrace trace (missingSequencer);

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i + 1));
        const auto ports = look (trace, steps[i].look);
        EXPECT_EQ (ports.size(), steps[i].look == Look::sequencerMissing ? 0 : 1);

        const auto lines = output.take();
        ASSERT_EQ ((size_t) lines.size(), steps[i].newLines.size()) << lines.joinIntoString ("\n");

        for (int j = 0; j < lines.size(); ++j)
            EXPECT_TRUE (lines[j].startsWith (steps[i].newLines[(size_t) j])) << lines[j];
    }
}

TEST (AlsaErrorTrace, WhatAlsaLibSaysOutsideALookIsTracedAtOnceAndOnce)
{
    NewLines output;
    AlsaErrorTrace trace (missingSequencer);

    // An output port that cannot be opened: no look under way.
    openSequencer ("quorvel-output-sequencer");
    openSequencer ("quorvel-output-sequencer");

    const auto lines = output.take();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("alsa-lib: seq.c:")) << lines[0];
    EXPECT_TRUE (lines[0].endsWith ("Unknown SEQ quorvel-output-sequencer")) << lines[0];
}

TEST (AlsaErrorTrace, TheNewestTraceHoldsAlsaLibsHandlerAndGivesItBack)
{
    NewLines output;

    {
        AlsaErrorTrace outer (missingSequencer);

        {
            AlsaErrorTrace inner (missingSequencer);
            openSequencer ("quorvel-first");
            // The outer trace has not seen it: it would trace it if it had the handler.
        }

        openSequencer ("quorvel-first");
        openSequencer ("quorvel-second");
    }

    // Once no trace is left, alsa-lib prints for itself again.
    openSequencer ("quorvel-third");

    const auto lines = output.take();
    ASSERT_EQ (lines.size(), 4) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("alsa-lib: ") && lines[0].endsWith ("quorvel-first")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("alsa-lib: ") && lines[1].endsWith ("quorvel-first")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("alsa-lib: ") && lines[2].endsWith ("quorvel-second")) << lines[2];
    EXPECT_TRUE (lines[3].startsWith ("ALSA lib ") && lines[3].endsWith ("quorvel-third")) << lines[3];
}
