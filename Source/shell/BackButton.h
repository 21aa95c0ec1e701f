#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An image button showing the back (delete) key, lighter under the mouse.
class BackButton : public juce::ImageButton
{
public:
    BackButton();
    ~BackButton() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackButton)
};
