#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An editor's Remove, Cancel or Save button. Its component name equals its text,
// which is how the grids recognise a release on it.
class ActionButton : public juce::TextButton
{
public:
    explicit ActionButton (const juce::String& name);
    ~ActionButton() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActionButton)
};
