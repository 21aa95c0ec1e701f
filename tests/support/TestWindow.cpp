/*
 * Shows the content as a window with no style flags, waits up to 2 s until it is showing, then
 * dispatches briefly.
 */
#include "support/TestWindow.h"

#include "support/MessageLoop.h"

TestWindow::TestWindow (juce::Component& windowContent, juce::Point<int> position) : content (windowContent)
{
    content.setTopLeftPosition (position);
    content.addToDesktop (0);
    content.setVisible (true);
    MessageLoop::runUntil ([this] { return content.isShowing(); }, 2000);
    MessageLoop::run (30);
}

TestWindow::~TestWindow() { content.removeFromDesktop(); }
