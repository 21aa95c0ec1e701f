/*
 * Paints the pad tile: the whole bounds as a rounded rectangle in the tile colour with a 1-pixel
 * accent rim. The name goes in the bottom 65% of the tile instead of the label strip.
 */
#include "views/Pad.h"

Pad::Pad (int newPageNumber,
          int newId,
          const juce::String& newLabel,
          const juce::String& newColourString,
          juce::Rectangle<int> bounds)
    : Control (newPageNumber, newId, newLabel, "pad", newColourString, bounds)
{
}

Pad::~Pad() = default;

void Pad::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto pad = getLocalBounds().toFloat();

    g.setColour (getFillColour());
    g.fillRoundedRectangle (pad, 5.0f);
    g.setColour (getAccentColour());
    g.drawRoundedRectangle (pad, 5.0f, 1.0f);

    drawLabel (g, getLocalBounds().removeFromBottom ((int) (getHeight() * 0.65)), 13.0f);
    paintDragTargetMark (g);
}
