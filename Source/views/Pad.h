#pragma once

#include "views/Control.h"

// The tile of a pad: the whole tile as a rounded pad with a lighter rim.
class Pad : public Control
{
public:
    Pad (int newPageNumber,
         int newId,
         const juce::String& newLabel,
         const juce::String& newColourString,
         juce::Rectangle<int> bounds);
    ~Pad() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pad)
};
