#pragma once

#include "views/ColourPickerButton.h"

#include <functional>

// Six palette swatches under an optional caption; exactly one is lit while the
// chosen colour text is a palette colour. A click on a swatch reports its text.
class ColourPicker : public juce::Component
{
public:
    explicit ColourPicker (const juce::String& name);
    ~ColourPicker() override;

    // Shows `colourChosen` as the current colour without reporting it. A text
    // outside the palette is kept, with no swatch lit.
    void setColour (const juce::String& colourChosen);
    const juce::String getColour() const;

    void colourPickerButtonClicked (juce::Button* button, const juce::String& colourChosen);

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (juce::String)> onClick;

private:
    static constexpr int ColourButtons = 1001;

    juce::Array<ColourPickerButton*> swatches();
    static const juce::StringArray& swatchTexts();

    ColourPickerButton colour1;
    ColourPickerButton colour2;
    ColourPickerButton colour3;
    ColourPickerButton colour4;
    ColourPickerButton colour5;
    ColourPickerButton colour6;
    juce::String name;
    juce::String colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPicker)
};
