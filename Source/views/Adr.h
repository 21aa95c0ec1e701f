#pragma once

#include "views/Control.h"

// The tile of an attack-decay-release envelope.
class Adr : public Control
{
public:
    Adr (int newPageNumber,
         int newId,
         const juce::String& newLabel,
         const juce::String& newColourString,
         juce::Rectangle<int> bounds);
    ~Adr() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Adr)
};
