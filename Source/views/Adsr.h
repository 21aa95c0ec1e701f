#pragma once

#include "views/Control.h"

// The tile of an attack-decay-sustain-release envelope.
class Adsr : public Control
{
public:
    Adsr (int newPageNumber,
          int newId,
          const juce::String& newLabel,
          const juce::String& newColourString,
          juce::Rectangle<int> bounds);
    ~Adsr() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Adsr)
};
