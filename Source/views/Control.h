#pragma once

#include "views/DraggableTile.h"

#include <memory>

// A control tile of the preset grid: a small picture of the control's kind in
// its colour, with its name below. The tile can be picked up and dragged; it
// reports its centre while it moves and leaves the release to the grid.
//
// The component name is always controlText.
class Control : public DraggableTile
{
public:
    static inline const juce::String controlText{ "Control" };

    Control (int newPageNumber,
             int newSlot,
             const juce::String& newLabel,
             const juce::String& newType,
             const juce::String& newColourString,
             juce::Rectangle<int> bounds);
    ~Control() override;

    // The tile for a control of type "fader", "list", "pad", "adsr", "adr" or
    // "dx7envelope" (exactly so); none for any other type.
    static std::unique_ptr<Control> createControl (const juce::String& type,
                                                   int pageNumber,
                                                   int id,
                                                   const juce::String& label,
                                                   const juce::String& colourString,
                                                   juce::Rectangle<int> bounds);

    const juce::String& getLabel() const { return label; }
    const juce::String& getType() const { return type; }
    juce::Colour getColour() const { return colour; }

    void paint (juce::Graphics& g) override = 0;
    void resized() override;

protected:
    void setLabel (const juce::String& newLabel);
    void setType (const juce::String& newType);
    void setColourFromString (const juce::String& newColourString);

    // What the kinds share when they paint.
    static constexpr int labelStripHeight = 20;
    juce::Colour getFillColour() const;
    juce::Colour getAccentColour() const;
    juce::Rectangle<int> getLabelArea() const;
    void drawLabel (juce::Graphics& g, juce::Rectangle<int> area, float fontHeight) const;
    void paintDragTargetMark (juce::Graphics& g) const;

    juce::String label;
    juce::Colour colour;
    juce::String type;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Control)
};
