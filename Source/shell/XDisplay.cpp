// The framework's X layer is declared only for code that asks for it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "XDisplay.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

juce::Result XDisplay::check()
{
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    const juce::String hint ("; start it in a desktop session, or over ssh with X forwarding (ssh -X)");

    if (name.isEmpty())
        return juce::Result::fail ("Quorvel One Console cannot show its window: DISPLAY is not set" + hint);

    // The framework opens the display once, on first use; it stays open for the windows.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return juce::Result::fail ("Quorvel One Console cannot show its window: the X display \"" + name
                                   + "\" cannot be opened" + hint);

    return juce::Result::ok();
}

XDisplay::XDisplay() { startTimer (intervalMilliseconds); }

XDisplay::~XDisplay() { stopTimer(); }

void XDisplay::timerCallback()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    int waiting = 0;

    {
        // Only what is in the queue already: this reads nothing from the server.
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x.xEventsQueued (display, QueuedAlready);
    }

    // The framework's own handler of the connection: it hands on every event
    // that waits, then what the connection has to read.
    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x.xConnectionNumber (display));
}
