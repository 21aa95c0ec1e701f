/*
 * Draws a 2-pixel line across the full width at the vertical centre, in the look and feel's combo
 * box outline colour.
 */
#include "views/LineSeparator.h"

LineSeparator::LineSeparator() = default;

LineSeparator::~LineSeparator() = default;

void LineSeparator::paint (juce::Graphics& g)
{
    const auto centreY = getLocalBounds().toFloat().getCentreY();
    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawLine (0.0f, centreY, (float) getWidth(), centreY, 2.0f);
}

void LineSeparator::resized() {}
