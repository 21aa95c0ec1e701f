#pragma once

#include "model/SnapshotModel.h"
#include "views/SnapshotBankSelectionList.h"
#include "views/SnapshotDetail.h"
#include "views/SnapshotGrid.h"

#include <functional>

// The page of the "Snapshots" tab: a bank chooser above the grid of one bank,
// and the snapshot editor as an overlay. It changes the document in place and
// reports every change through its callable members; it sends nothing itself.
class SnapshotView : public juce::Component
{
public:
    explicit SnapshotView (Model::Snapshot& newModel);
    ~SnapshotView() override;

    // Closes the editor and shows the current bank again from the document;
    // for after the document was imported.
    void reload();

    // Shows bank `newCurrentBankNumber` (0 to 11); the chooser follows and reports
    // the change later. A number outside 0 to 11 is ignored.
    void setCurrentBankNumber (int newCurrentBankNumber);
    int getCurrentBankNumber() const { return currentBankNumber; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (int bankNumber)> onBankChange;
    std::function<void (int sourceBankNumber, int sourceSlot, int destBankNumber, int destSlot)> onSnapshotMove;
    std::function<void (int bankNumber, int slot)> onSnapshotRemove;
    std::function<void (int bankNumber, int slot)> onSnapshotSave;

private:
    void bankChosen (int bankNumber);
    void snapshotClicked (int bankNumber, int slot);

    Model::Snapshot& model;
    SnapshotBankSelectionList bankNumberList;
    SnapshotGrid grid;
    SnapshotDetail snapshotDetail;
    int currentBankNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotView)
};
