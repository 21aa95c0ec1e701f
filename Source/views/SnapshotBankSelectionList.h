#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The bank chooser: "Bank 1" to "Bank 12". It speaks in 0-based bank numbers;
// its item ids are the bank numbers + 1.
class SnapshotBankSelectionList : public juce::ComboBox
{
public:
    static constexpr int numBanks = 12;

    SnapshotBankSelectionList();
    ~SnapshotBankSelectionList() override;

    // The selected bank; -1 while no bank is selected.
    int getSelectedId() const;
    // Selects `bankNumber`; a number outside 0 to 11 selects no bank.
    void setSelectedId (int bankNumber, juce::NotificationType notification);

    // Called when the selection changes to a bank, never for a selection of no bank.
    std::function<void (int bankNumber)> onBankChange;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotBankSelectionList)
};
