#pragma once

#include <juce_events/juce_events.h>

// The X display the window goes on.
//
// Checked once, at start-up, before any window is made: without a display the
// framework would go on and fail at the first window it places (a crash), so
// the application says why it cannot start and ends instead.
//
// While it exists, an XDisplay keeps the display's events flowing to the
// windows. The framework hands X events on when the display's connection has
// something to read; but its own calls that wait for an answer from the X
// server (and its drawing, which waits for the server to be done with each
// picture) read whatever events arrived meanwhile into Xlib's queue, where
// nothing wakes the message loop for them. A close request, a click or a key
// that comes at such a moment would wait until some other event arrives, which
// on a quiet desktop may be never. So the XDisplay looks into that queue fifty
// times a second and has the framework hand on what waits there.
class XDisplay : private juce::Timer
{
public:
    // Ok when the display that DISPLAY names can be opened; otherwise the line
    // that tells the user why the application cannot start. An unset DISPLAY
    // fails at once: the framework would try the display ":0.0" in its place,
    // which is another user's session as often as it is none.
    static juce::Result check();

    // Starts looking after the display's events; the display must be open (check()).
    XDisplay();
    ~XDisplay() override;

    static constexpr int intervalMilliseconds = 20;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XDisplay)
};
