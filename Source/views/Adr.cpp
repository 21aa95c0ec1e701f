/*
 * Builds the attack-decay-release tile by handing the envelope tile the type text "adr" and two
 * coordinate pairs.
 */
#include "views/Adr.h"

Adr::Adr (int newPageNumber,
          int newId,
          const juce::String& newLabel,
          const juce::String& newColourString,
          juce::Rectangle<int> bounds)
    : EnvelopeTile (newPageNumber, newId, newLabel, "adr", newColourString, bounds, { { 0.15, 0.0 }, { 0.5, 0.25 } })
{
}

Adr::~Adr() = default;
