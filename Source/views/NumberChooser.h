#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A combo box choosing one of the numbers 0 to count - 1, shown as "<prefix> 1"
// to "<prefix> <count>"; an item's id is its number + 1. It speaks in 0-based
// numbers, and reports a change only when the selection turns to a number,
// never when it turns to none.
class NumberChooser : public juce::ComboBox
{
public:
    ~NumberChooser() override;

    // The selected number; -1 while none is selected.
    int getSelectedId() const;
    // Selects `number`; a number outside 0 to count - 1 selects none.
    void setSelectedId (int number, juce::NotificationType notification);

protected:
    NumberChooser (const juce::String& newItemPrefix, int newNumNumbers);

    // Replaces the items by the numbered ones, without selecting or reporting anything.
    void fill();

private:
    // The selection changed to `number`.
    virtual void numberChosen (int number) = 0;

    const juce::String itemPrefix;
    const int numNumbers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberChooser)
};
