/*
 * Declares the envelope tile whose shape comes only from the fixed corners its constructor hands
 * to EnvelopeTile.
 */
#pragma once

#include "views/EnvelopeTile.h"

// The tile of a five-segment envelope.
class Dx7Env : public EnvelopeTile
{
public:
    Dx7Env (int newPageNumber,
            int newId,
            const juce::String& newLabel,
            const juce::String& newColourString,
            juce::Rectangle<int> bounds);
    ~Dx7Env() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dx7Env)
};
