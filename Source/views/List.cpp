/*
 * Paints the list tile: three dots centred in a band 35% of the tile's height just above the label
 * strip, with the left dot in the accent colour.
 */
#include "views/List.h"

List::List (int newPageNumber,
            int newId,
            const juce::String& newLabel,
            const juce::String& newColourString,
            juce::Rectangle<int> bounds)
    : Control (newPageNumber, newId, newLabel, "list", newColourString, bounds)
{
}

List::~List() = default;

void List::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto dots =
        getLocalBounds().withTrimmedBottom (labelStripHeight).removeFromBottom ((int) (getHeight() * 0.35));
    const auto cx = (float) (dots.getX() + dots.getWidth() / 2);
    const auto cy = (float) (dots.getY() + dots.getHeight() / 2);
    // Dot size and spacing scale with the band's width: at 100 pixels, dots are 5 pixels across
    // with centres 8 pixels apart, leaving a 3-pixel gap.
    const auto dotSize = (float) (0.05 * dots.getWidth());
    const auto dotPadding = (float) (0.08 * dots.getWidth());

    const auto dot = [&] (float centreX, juce::Colour dotColour)
    {
        g.setColour (dotColour);
        g.fillEllipse (centreX - dotSize / 2.0f, cy - dotSize / 2.0f, dotSize, dotSize);
    };

    dot (cx - dotPadding, getAccentColour());
    dot (cx, getFillColour());
    dot (cx + dotPadding, getFillColour());

    drawLabel (g, getLabelArea(), 13.0f);
    paintDragTargetMark (g);
}
