/*
 * Paints the fader tile: a rounded bar 40% of the tile's height sitting just above the label
 * strip, in the tile colour. Its leftmost 50 pixels, or the whole bar if it is narrower, are in
 * the accent colour.
 */
#include "views/Fader.h"

Fader::Fader (int newPageNumber,
              int newId,
              const juce::String& newLabel,
              const juce::String& newColourString,
              juce::Rectangle<int> bounds)
    : Control (newPageNumber, newId, newLabel, "fader", newColourString, bounds)
{
}

Fader::~Fader() = default;

void Fader::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto barHeight = (int) ((float) getHeight() * 0.4f);
    const auto bar = getLocalBounds().withTrimmedBottom (labelStripHeight).removeFromBottom (barHeight).toFloat();

    g.setColour (getFillColour());
    g.fillRoundedRectangle (bar, 3.0f);
    g.setColour (getAccentColour());
    g.fillRoundedRectangle (bar.withWidth (juce::jmin (50.0f, bar.getWidth())), 3.0f);

    drawLabel (g, getLabelArea(), 13.0f);
    paintDragTargetMark (g);
}
