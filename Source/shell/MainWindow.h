#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's one top-level window; it owns its content component.
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (juce::String name, juce::Component* contentComponent);

    // Asks the application to quit; the quit guard decides.
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
