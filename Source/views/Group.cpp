/*
 * Holds a group header's page, slot, span, name and colour, and paints its dashed bracket with the
 * centred name; the grid reads slot and span to place and size it. The colour is converted from
 * its string once, at construction or in setColourFromString(), and is not used when painting.
 */
#include "views/Group.h"

#include "views/Colours.h"

Group::Group (
    int newPageNumber, int newSlot, const juce::String& newLabel, const juce::String& newColourString, int newSpan)
    : pageNumber (newPageNumber), slot (newSlot), label (newLabel), span (newSpan)
{
    setColourFromString (newColourString);
}

Group::~Group() = default;

void Group::setColourFromString (const juce::String& newColourString)
{
    colour = QuorvelColours::tileColour (newColourString);
}

void Group::setLabel (const juce::String& newLabel) { label = newLabel; }

juce::String Group::getLabel() const { return label; }

void Group::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto w = (float) width;
    const auto h = (float) height;

    // The group's colour is kept, but the header is always drawn in grey.
    g.setColour (juce::Colours::grey);

    juce::Path bracket;
    bracket.startNewSubPath (0.0f, 0.9f * h);
    bracket.lineTo (0.0f, 0.65f * h);
    bracket.lineTo (w, 0.65f * h);
    bracket.lineTo (w, 0.9f * h);

    const juce::PathStrokeType stroke (0.65f);
    const float dashes[] = { 1.0f, 2.0f };
    // Source and destination are the same path, so the bracket is replaced by its dashed outline,
    // 1 pixel on and 2 off, before it is stroked.
    stroke.createDashedStroke (bracket, bracket, dashes, 2);
    g.strokePath (bracket, stroke);

    const juce::Font font (12.0f);
    g.setFont (font);
    const auto labelWidth = font.getStringWidth (label) + 10;

    if (label.isNotEmpty())
    {
        g.setColour (juce::Colours::black);
        // This black box, centred and as tall as the tile, blanks the bracket behind the name; the
        // 10 extra pixels give the text a margin.
        g.fillRect (width / 2 - labelWidth / 2, 0, labelWidth, height);
        g.setColour (juce::Colours::grey);
        g.drawText (label.toUpperCase(), getLocalBounds(), juce::Justification::centred, true);
    }
}

void Group::resized() {}
