#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One empty cell of a 6 x 6 grid: shows its program info ("page-slot", counted
// from 1), lights up under the mouse and marks itself while a tile is dragged
// over it. Tiles are separate components laid over the cells.
class Slot : public juce::Component
{
public:
    Slot();
    Slot (int newBankNumber, int newId);
    ~Slot() override;

    // Gives the cell its page (or bank) and slot and clears the drag mark.
    void reset (int newBankNumber, int newId);

    void setId (int newId);
    void setBankNumber (int newBankNumber);
    void setProgramInfo (const juce::String& newProgramInfo);
    void setDragTarget (bool shouldBeDragTarget);

    int getId() const { return id; }
    int getBankNumber() const { return bankNumber; }
    const juce::String& getProgramInfo() const { return programInfo; }
    bool isDragTarget() const { return withDragTarget; }

    // "page-slot", both counted from 1: page 0, slot 0 is "1-01".
    static juce::String formatProgramInfo (int bankNumber, int slot);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    int bankNumber = 0;
    int id = 0;
    juce::String programInfo;
    bool withMouseOver = false;
    bool withDragTarget = false;
    bool isUsed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slot)
};
