#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A control tile of the preset grid: a small picture of the control's kind in
// its colour, with its name below. The tile can be picked up and dragged; it
// reports its centre while it moves and leaves the release to the grid.
//
// The component id is the decimal text of page * 36 + slot, the component name
// is always controlText.
class Control : public juce::Component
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

    void setDragTarget (bool shouldBeDragTarget);
    bool isDragTarget() const { return withDragTarget; }
    int getSlot() const { return slot; }
    int getPageNumber() const { return pageNumber; }
    const juce::String& getLabel() const { return label; }
    const juce::String& getType() const { return type; }
    juce::Colour getColour() const { return colour; }

    void paint (juce::Graphics& g) override = 0;
    void resized() override;

    // Called on every drag movement with the slot and the tile's centre in its
    // parent's coordinates.
    std::function<void (int slot, int x, int y)> onDrag;

protected:
    void setSlot (int newSlot);
    void setPageNumber (int newPageNumber);
    void setLabel (const juce::String& newLabel);
    void setType (const juce::String& newType);
    void setColourFromString (const juce::String& newColourString);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

    // What the kinds share when they paint.
    static constexpr int labelStripHeight = 20;
    juce::Colour getFillColour() const;
    juce::Colour getAccentColour() const;
    juce::Rectangle<int> getLabelArea() const;
    void drawLabel (juce::Graphics& g, juce::Rectangle<int> area, float fontHeight) const;
    void paintDragTargetMark (juce::Graphics& g) const;

    int pageNumber = 0;
    int slot = 0;
    juce::String label;
    juce::Colour colour;
    juce::String type;
    juce::ComponentDragger myDragger;
    bool withMouseOver = false;
    bool withDragTarget = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Control)
};
