#pragma once

#include "views/Control.h"

// The tile of a five-segment envelope.
class Dx7Env : public Control
{
public:
    Dx7Env (int newPageNumber,
            int newId,
            const juce::String& newLabel,
            const juce::String& newColourString,
            juce::Rectangle<int> bounds);
    ~Dx7Env() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dx7Env)
};
