#include "support/TestWindow.h"

#include "support/MessageLoop.h"

#include <dlfcn.h>

TestWindow::TestWindow (juce::Component& windowContent, juce::Point<int> position) : content (windowContent)
{
    static void* const xLibrary = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
    juce::ignoreUnused (xLibrary);

    content.setTopLeftPosition (position);
    content.addToDesktop (0);
    content.setVisible (true);
    MessageLoop::runUntil ([this] { return content.isShowing(); }, 2000);
    MessageLoop::run (30);
}

TestWindow::~TestWindow() { content.removeFromDesktop(); }
