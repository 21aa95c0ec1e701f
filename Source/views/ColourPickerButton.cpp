/*
 * Paints one swatch that flips its toggle state on each click: a disc inset 4 px, plus a 2 px ring
 * inset 1 px while hovered or lit.
 */
#include "views/ColourPickerButton.h"

ColourPickerButton::ColourPickerButton (const juce::String& name, juce::Colour newColour)
    : juce::Button (name), colour (newColour)
{
    // The picker's radio group turns the other swatches off when this one lights.
    setClickingTogglesState (true);
}

ColourPickerButton::~ColourPickerButton() = default;

void ColourPickerButton::resized() {}

void ColourPickerButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    g.setColour (colour);

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    if (shouldDrawButtonAsHighlighted || getToggleState())
        g.drawEllipse (1.0f, 1.0f, width - 2.0f, height - 2.0f, 2.0f);

    g.fillEllipse (4.0f, 4.0f, width - 8.0f, height - 8.0f);
}
