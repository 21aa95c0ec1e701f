#pragma once

#include "views/DraggableTile.h"

// The tile of one used snapshot on the snapshot grid: its program info and name
// on its colour. It follows the mouse while dragged and reports its centre on
// every movement; the grid decides on release whether it was clicked or dropped.
class Snapshot : public DraggableTile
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

    int getBankNumber() const { return getPageNumber(); }
    const juce::String& getLabel() const { return label; }
    const juce::String& getProgramInfo() const { return programInfo; }
    juce::Colour getColour() const { return colour; }

    // "bank-slot", both counted from 1: bank 0, slot 0 is "1-01".
    static juce::String formatProgramInfo (int bankNumber, int slot);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setLabel (const juce::String& newLabel);
    void setColourFromString (const juce::String& newColourString);
    void setProgramInfo (const juce::String& newProgramInfo);

    juce::String label;
    juce::String programInfo;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Snapshot)
};
