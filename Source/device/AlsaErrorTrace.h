#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <mutex>
#include <optional>

// alsa-lib's own error messages, in the application's trace. Left to itself,
// alsa-lib prints every failure to standard error; without a sequencer (no
// sound hardware, a container, the sequencer module not loaded) each port
// listing fails to open it again, and the once-a-second supervision would bury
// every other trace under the same line. Here the ports are listed through
// `listPorts`, one look at the sequencer at a time:
// - a look that cannot open the sequencer traces one line in the
//   application's words, with alsa-lib's reason: "MIDI ports unavailable until
//   the ALSA sequencer can be opened (...)". Later looks stay quiet while the
//   reason stays the same; when the sequencer opens again, one line says so;
// - anything else alsa-lib says is traced once ("alsa-lib: " and its message),
//   and not again until the sequencer has been away and come back: the same
//   failure met at every look is one line, not one a second.
// Every look tries again, so a sequencer that appears later is found by the
// next look.
//
// alsa-lib has one error handler for the whole process: the newest trace
// holds it while it lives, and gives it back to the one before it (or to
// alsa-lib's own) when it goes. alsa-lib may speak on any thread; looks are
// made on the message thread.
class AlsaErrorTrace
{
public:
    // `sequencerName` is the sequencer that a look opens when its listing
    // comes back empty, to tell "no ports" from "no sequencer".
    explicit AlsaErrorTrace (juce::String sequencerName = "default");
    ~AlsaErrorTrace();

    // One look: the ports as `listing` gives them (it may open the sequencer
    // itself, as the framework's listing does).
    juce::Array<juce::MidiDeviceInfo> listPorts (const std::function<juce::Array<juce::MidiDeviceInfo>()>& listing);

private:
    void take (const juce::String& message);
    void traceOnce (const juce::String& message);
    void endLook (bool sequencerOpens, int openResult);
    int openSequencer();

    static void handleAlsaLibMessage (const char* file, int line, const char* function, int err, const char* fmt, ...)
        __attribute__ ((format (printf, 5, 6)));

    const juce::String sequencerName;
    AlsaErrorTrace* const previous;

    std::mutex lock;               // everything below: alsa-lib may speak on any thread
    juce::StringArray traced;      // since the start, or since the sequencer came back
    juce::StringArray during;      // what alsa-lib said in the look under way
    juce::StringArray openFailure; // what it said about the look's own open of the sequencer
    bool looking = false;
    bool opening = false;
    std::optional<juce::String> why; // the sequencer is unavailable, and why, as traced

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaErrorTrace)
};
