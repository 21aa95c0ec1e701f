#pragma once

#include "views/NumberChooser.h"

#include <functional>

// The bank chooser: "Bank 1" to "Bank 12", turning to the first bank on the
// first turn of the message loop.
class SnapshotBankSelectionList : public NumberChooser
{
public:
    static constexpr int numBanks = 12;

    SnapshotBankSelectionList();
    ~SnapshotBankSelectionList() override;

    // Called when the selection changes to a bank, never for a selection of no bank.
    std::function<void (int bankNumber)> onBankChange;

private:
    void numberChosen (int bankNumber) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotBankSelectionList)
};
