#pragma once

#include "views/Control.h"

// The tile of a fader: a horizontal bar whose left end is lighter.
class Fader : public Control
{
public:
    Fader (int newPageNumber,
           int newId,
           const juce::String& newLabel,
           const juce::String& newColourString,
           juce::Rectangle<int> bounds);
    ~Fader() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
};
