#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The tile of one used snapshot on the snapshot grid: its program info and name
// on its colour. It follows the mouse while dragged and reports its centre on
// every movement; the grid decides on release whether it was clicked or dropped.
class Snapshot : public juce::Component
{
public:
    // The component name of every snapshot tile, by which the grid knows one.
    static const juce::String snapshotText;

    Snapshot (int newBankNumber,
              int newSlot,
              const juce::String& newLabel,
              const juce::String& newColourString,
              juce::Rectangle<int> bounds);
    ~Snapshot() override;

    void setDragTarget (bool shouldBeDragTarget);

    int getSlot() const { return slot; }
    int getBankNumber() const { return bankNumber; }
    const juce::String& getLabel() const { return label; }
    const juce::String& getProgramInfo() const { return programInfo; }
    juce::Colour getColour() const { return colour; }
    bool isDragTarget() const { return withDragTarget; }

    // "bank-slot", both counted from 1: bank 0, slot 0 is "1-01".
    static juce::String formatProgramInfo (int bankNumber, int slot);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Called on every drag movement with the tile's slot and the centre of its
    // bounds in its parent's coordinates.
    std::function<void (int slot, int x, int y)> onDrag;

private:
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

    void setSlot (int newSlot);
    void setBankNumber (int newBankNumber);
    void setLabel (const juce::String& newLabel);
    void setColourFromString (const juce::String& newColourString);
    void setProgramInfo (const juce::String& newProgramInfo);

    int bankNumber = 0;
    int slot = 0;
    juce::String label;
    juce::String programInfo;
    juce::Colour colour;
    juce::ComponentDragger myDragger;
    bool withMouseOver = false;
    bool withDragTarget = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Snapshot)
};
