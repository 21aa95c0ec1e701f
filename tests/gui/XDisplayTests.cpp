// The X display's events reach the windows even when the framework has read
// them off the connection at a moment of its own choosing.

// The framework's X layer is declared only for code that asks for it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "shell/XDisplay.h"

#include "support/MessageLoop.h"
#include "support/XServerConnection.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// A window that counts the close requests it gets.
class CountingWindow : public juce::DocumentWindow
{
public:
    CountingWindow() : DocumentWindow ("Close requests", juce::Colours::grey, allButtons, false)
    {
        setUsingNativeTitleBar (true);
        setSize (200, 100);
        addToDesktop();
        setVisible (true);
    }

    void closeButtonPressed() override { ++closeRequests; }

    int closeRequests = 0;
};

::Display* frameworksDisplay() { return juce::XWindowSystem::getInstance()->getDisplay(); }

// Waits for an answer from the X server on the framework's connection, as the
// framework's own drawing and window calls do: every event that arrived before
// the answer is read into Xlib's queue, and the connection has nothing more to
// read.
void roundTripOnTheFrameworksConnection()
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xSync (frameworksDisplay(), False);
}

int eventsInXlibsQueue()
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (frameworksDisplay(), QueuedAlready);
}
} // namespace

TEST (XDisplay, ACloseRequestReadIntoXlibsQueueStillReachesTheWindow)
{
    const XServerConnection x; // before the framework's connection, see its header
    ASSERT_TRUE (x.isOpen());

    CountingWindow window;
    const XDisplay display;

    // Settled: what the window's showing brought has been handed on, and no
    // event is on its way that would wake the message loop.
    MessageLoop::run (500);
    ASSERT_EQ (window.closeRequests, 0);

    ASSERT_TRUE (x.requestClose ((unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle()));
    roundTripOnTheFrameworksConnection();
    ASSERT_GE (eventsInXlibsQueue(), 1) << "the close request should wait in Xlib's queue";

    EXPECT_TRUE (MessageLoop::runUntil ([&] { return window.closeRequests == 1; }, 5000));
    EXPECT_EQ (eventsInXlibsQueue(), 0);
}

TEST (XDisplay, CheckPassesOnTheTestsDisplay) { EXPECT_TRUE (XDisplay::check().wasOk()); }
