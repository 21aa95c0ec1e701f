#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a component on the desktop as a plain window for as long as it lives, so
// that mouse gestures and focus take the framework's real paths.
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content, juce::Point<int> position = { 40, 40 });
    ~TestWindow();

private:
    juce::Component& content;
    JUCE_DECLARE_NON_COPYABLE (TestWindow)
};
