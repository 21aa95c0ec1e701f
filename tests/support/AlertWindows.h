#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The message boxes on screen, as the user sees them: title and message text.
// Message thread only.
namespace AlertWindows
{
struct Shown
{
    juce::String title;
    juce::String message;
};

std::vector<Shown> shown();

// Closes every message box on screen as if its first button had been pressed.
void dismissAll();
} // namespace AlertWindows
