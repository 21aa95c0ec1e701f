#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A horizontal line across the middle of the component.
class LineSeparator : public juce::Component
{
public:
    LineSeparator();
    ~LineSeparator() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineSeparator)
};
