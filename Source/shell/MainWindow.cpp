#include "MainWindow.h"

MainWindow::MainWindow (juce::String name, juce::Component* contentComponent)
    : DocumentWindow (name,
                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons,
                      false)
{
    // Made whole before it goes on the desktop: on the desktop, the framework
    // answers each of these settings with a new native window that it shows at
    // once, so the window a user (or the system) sees first would be gone a
    // moment later, and a close request sent to it with it.
    setUsingNativeTitleBar (true);
    setContentOwned (contentComponent, true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    addToDesktop();
    setVisible (true);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
