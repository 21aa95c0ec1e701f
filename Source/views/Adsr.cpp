/*
 * Builds the attack-decay-sustain-release tile: the envelope tile gets the type text "adsr" and
 * three coordinate pairs, one more than the attack-decay-release tile.
 */
#include "views/Adsr.h"

Adsr::Adsr (int newPageNumber,
            int newId,
            const juce::String& newLabel,
            const juce::String& newColourString,
            juce::Rectangle<int> bounds)
    : EnvelopeTile (newPageNumber,
                    newId,
                    newLabel,
                    "adsr",
                    newColourString,
                    bounds,
                    { { 0.15, 0.0 }, { 0.33, 0.25 }, { 0.75, 0.25 } })
{
}

Adsr::~Adsr() = default;
