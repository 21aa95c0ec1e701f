#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header of a group on the preset grid: a grey dashed bracket over the
// group's cells with the group's name in capitals in its middle. It only draws:
// it has no mouse handling, no component name and no component id.
class Group : public juce::Component
{
public:
    Group (
        int newPageNumber, int newSlot, const juce::String& newLabel, const juce::String& newColourString, int newSpan);
    ~Group() override;

    int getSlot() const { return slot; }
    int getSpan() const { return span; }
    int getPageNumber() const { return pageNumber; }
    juce::Colour getColour() const { return colour; }

    void setColourFromString (const juce::String& newColourString);
    void setLabel (const juce::String& newLabel);
    juce::String getLabel() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int pageNumber = 0;
    int slot = 0;
    juce::String label;
    juce::Colour colour;
    int span = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Group)
};
