#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One swatch of the colour picker: a disc in its colour, ringed while it is
// hovered or chosen. Clicking toggles its state.
class ColourPickerButton : public juce::Button
{
public:
    ColourPickerButton (const juce::String& name, juce::Colour colour);
    ~ColourPickerButton() override;

    void resized() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Colour getSwatchColour() const { return colour; }

private:
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPickerButton)
};
