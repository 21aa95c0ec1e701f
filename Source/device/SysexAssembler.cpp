/*
 * Rebuilds whole SysEx messages port by port from the sequencer's pieces, and passes other
 * messages straight to the delegate. Each port's record in the map is created by the first piece
 * the port sends. F0 moves the record from idle to assembling. F7 delivers the message and makes
 * it idle again, and drop sets it to skipping until that message's F7. addMessage and
 * inputDidOverflow move only existing records through the same modes, and every outcome reaches
 * the delegate synchronously, after the record has been updated.
 */
#include "SysexAssembler.h"

namespace
{
constexpr juce::uint8 sysexStart = 0xF0;
constexpr juce::uint8 sysexEnd = 0xF7;
constexpr juce::uint8 firstRealTime = 0xF8;

bool isRealTime (juce::uint8 status) { return status >= firstRealTime; }
} // namespace

// At least 2, so a bare F0 F7 can still be delivered; any data byte beyond that is dropped as too
// long.
SysexAssembler::SysexAssembler (Delegate& delegateToUse, size_t maxBytes)
    : delegate (delegateToUse), maxSysexBytes (juce::jmax ((size_t) 2, maxBytes))
{
}

void SysexAssembler::addSysexPiece (int port, const juce::uint8* bytes, size_t numBytes, double timeStamp)
{
    // operator[] gives a port seen for the first time an idle record.
    auto& state = ports[port];

    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto byte = bytes[i];

        if (byte == sysexStart)
        {
            // The earlier message is reported as interrupted before the new one takes its place.
            if (state.mode == Mode::assembling)
                drop (port, state, DropReason::interrupted);

            state.mode = Mode::assembling;
            state.overflowed = false;
            state.timeStamp = timeStamp;
            state.bytes.clear();
            state.bytes.push_back (sysexStart);
        }
        else if (isRealTime (byte))
        {
            // Real-time messages may come inside a SysEx without ending it.
            delegate.sysexAssemblerDidAssemble (port, juce::MidiMessage (&byte, 1, timeStamp));
        }
        else if (state.mode == Mode::assembling)
        {
            if (byte == sysexEnd)
            {
                state.bytes.push_back (sysexEnd);
                deliver (port, state);
            }
            else if (byte > 0x7F)
            {
                // Any other status byte here (not F0, F7 or real-time) ends the SysEx unfinished.
                drop (port, state, DropReason::interrupted);
            }
            else if (state.bytes.size() + 2 > maxSysexBytes) // room for this byte and the F7
            {
                // With a limit of 4, F0 01 02 F7 fits: the check at 02 gives 2 + 2 = 4. A further
                // 03 would give 3 + 2 = 5 and be dropped.
                drop (port, state, DropReason::tooLong);
            }
            else
            {
                state.bytes.push_back (byte);
            }
        }
        else if (state.mode == Mode::idle)
        {
            // The first byte of a message whose start never came.
            drop (port, state, state.overflowed ? DropReason::overflow : DropReason::noStart);

            // drop has just set skipping, but a lone F7 is itself the end of what was skipped, so
            // the port goes back to idle at once.
            if (byte == sysexEnd)
                state.mode = Mode::idle;
        }
        else if (byte == sysexEnd)
        {
            state.mode = Mode::idle; // the dropped message ends here
        }
    }
}

void SysexAssembler::addMessage (int port, const juce::uint8* bytes, int numBytes, double timeStamp)
{
    if (numBytes <= 0)
        return;

    // A status byte other than a real-time one ends a SysEx on its port, which
    // then never comes whole.
    if (! isRealTime (bytes[0]))
    {
        const auto found = ports.find (port);

        // A port that is skipping stays skipping, so the rest of its dropped SysEx is still
        // ignored.
        if (found != ports.end() && found->second.mode == Mode::assembling)
            drop (port, found->second, DropReason::interrupted);
    }

    delegate.sysexAssemblerDidAssemble (port, juce::MidiMessage (bytes, numBytes, timeStamp));
}

void SysexAssembler::inputDidOverflow()
{
    for (auto& [port, state] : ports)
    {
        if (state.mode == Mode::assembling)
        {
            // drop clears overflowed and leaves the port skipping, so the rest of this message is
            // skipped without a further report.
            drop (port, state, DropReason::overflow);
        }
        else
        {
            // Between messages, or skipping the rest of one dropped before: a
            // piece without a start that comes next may be a later message's,
            // whose start was lost in this overflow.
            state.mode = Mode::idle;
            state.overflowed = true;
        }
    }
}

void SysexAssembler::forgetPort (int port) { ports.erase (port); }

void SysexAssembler::drop (int port, Port& state, DropReason reason)
{
    // Only an assembling port has bytes to count; a piece without a start reports 0.
    const auto bytesDropped = state.mode == Mode::assembling ? state.bytes.size() : (size_t) 0;
    state.mode = Mode::skipping;
    state.overflowed = false;
    state.bytes.clear();
    // The delegate is called last, with the record already reset.
    delegate.sysexAssemblerDidDrop (port, reason, bytesDropped);
}

void SysexAssembler::deliver (int port, Port& state)
{
    state.mode = Mode::idle;
    // The message is built before the bytes are cleared, since it is made from them, and the
    // record is idle before the delegate runs.
    const juce::MidiMessage message (state.bytes.data(), (int) state.bytes.size(), state.timeStamp);
    state.bytes.clear();
    delegate.sysexAssemblerDidAssemble (port, message);
}

juce::String SysexAssembler::describeDrop (const juce::String& portName, DropReason reason, size_t bytesDropped) const
{
    const auto size = juce::String ((juce::int64) bytesDropped);

    switch (reason)
    {
        case DropReason::noStart: return "MIDI in " + portName + ": dropped a SysEx piece that came without its start";
        case DropReason::interrupted:
            return "MIDI in " + portName + ": dropped an unfinished SysEx of " + size
                + " bytes, interrupted by another message";
        case DropReason::tooLong:
            return "MIDI in " + portName + ": dropped a SysEx longer than " + juce::String ((juce::int64) maxSysexBytes)
                + " bytes";
        case DropReason::overflow:
            return "MIDI in " + portName + ": input overflow, dropped an unfinished SysEx of " + size + " bytes";
    }

    // Reached only for a value outside the four reasons.
    return {};
}
