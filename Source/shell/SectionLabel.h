#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A caption over a group of controls: the title in small white letters with a
// line along the bottom edge.
class SectionLabel : public juce::Component
{
public:
    explicit SectionLabel (juce::String title);
    virtual ~SectionLabel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionLabel)
};
