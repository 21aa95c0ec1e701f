#include "AlsaErrorTrace.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
// The trace that holds alsa-lib's handler: the handler is a plain function,
// and alsa-lib hands it nothing that could lead back to an object.
std::atomic<AlsaErrorTrace*> holder{ nullptr };

// alsa-lib's messages are few and of few kinds; a bound all the same.
constexpr int mostRemembered = 64;

void trace (const juce::String& line) { juce::Logger::outputDebugString (line); }
} // namespace

AlsaErrorTrace::AlsaErrorTrace (juce::String sequencerNameToUse)
    : sequencerName (std::move (sequencerNameToUse)), previous (holder.exchange (this))
{
    snd_lib_error_set_handler (handleAlsaLibMessage);
}

AlsaErrorTrace::~AlsaErrorTrace()
{
    jassert (holder == this); // the newest goes first
    holder = previous;

    if (previous == nullptr)
        snd_lib_error_set_handler (nullptr);
}

juce::Array<juce::MidiDeviceInfo>
AlsaErrorTrace::listPorts (const std::function<juce::Array<juce::MidiDeviceInfo>()>& listing)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        looking = true;
        during.clear();
        openFailure.clear();
    }

    auto ports = listing();

    // An empty list is the usual answer of a machine without a sequencer, and
    // also that of a sequencer with no ports: only opening it tells them apart.
    auto openResult = 0;

    if (ports.isEmpty())
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            opening = true;
        }

        openResult = openSequencer();

        const std::lock_guard<std::mutex> guard (lock);
        opening = false;
    }

    endLook (openResult >= 0, openResult);
    return ports;
}

void AlsaErrorTrace::endLook (bool sequencerOpens, int openResult)
{
    const std::lock_guard<std::mutex> guard (lock);
    looking = false;

    if (! sequencerOpens)
    {
        const auto reason =
            openFailure.isEmpty() ? juce::String (snd_strerror (openResult)) : openFailure.joinIntoString ("; ");

        if (why != reason)
            trace ("MIDI ports unavailable until the ALSA sequencer can be opened (" + reason + ")");

        why = reason;
    }
    else if (why.has_value())
    {
        trace ("ALSA sequencer open again: MIDI ports available");
        why.reset();
        traced.clear();
    }

    // What alsa-lib said about the sequencer that does not open is in the
    // line above already.
    for (const auto& message : during)
        if (sequencerOpens || ! openFailure.contains (message))
            traceOnce (message);

    during.clear();
}

void AlsaErrorTrace::take (const juce::String& message)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (opening)
        openFailure.addIfNotAlreadyThere (message);

    // Held until the look knows whether the sequencer opens.
    if (looking)
        during.addIfNotAlreadyThere (message);
    else
        traceOnce (message);
}

void AlsaErrorTrace::traceOnce (const juce::String& message)
{
    if (traced.contains (message))
        return;

    if (traced.size() >= mostRemembered)
        traced.clear();

    traced.add (message);
    trace ("alsa-lib: " + message);
}

int AlsaErrorTrace::openSequencer()
{
    snd_seq_t* sequencer = nullptr;
    const auto result = snd_seq_open (&sequencer, sequencerName.toRawUTF8(), SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);

    if (result >= 0)
        snd_seq_close (sequencer);

    return result;
}

// Called by alsa-lib, on whichever thread met the failure, in place of its own
// printing to standard error; the same text, without its "ALSA lib " banner.
void AlsaErrorTrace::handleAlsaLibMessage (
    const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start (args, fmt);
    std::vsnprintf (text, sizeof (text), fmt, args);
    va_end (args);

    auto message = juce::String (file) + ":" + juce::String (line) + ":(" + juce::String (function) + ") "
        + juce::String::fromUTF8 (text);

    if (err != 0)
        message << ": " << snd_strerror (err);

    if (auto* current = holder.load())
        current->take (message);
}
