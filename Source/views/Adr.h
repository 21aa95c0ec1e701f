/*
 * Declares the attack-decay-release tile: an envelope tile built from a page number, id, label,
 * colour text and bounds.
 */
#pragma once

#include "views/EnvelopeTile.h"

// The tile of an attack-decay-release envelope.
class Adr : public EnvelopeTile
{
public:
    Adr (int newPageNumber,
         int newId,
         const juce::String& newLabel,
         const juce::String& newColourString,
         juce::Rectangle<int> bounds);
    ~Adr() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Adr)
};
