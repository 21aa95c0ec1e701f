#pragma once

#include "model/SnapshotModel.h"
#include "views/Snapshot.h"
#include "views/TileGrid.h"

#include <functional>

// One bank of the snapshot document on 6 x 6 cells, with a tile on the cell of
// every used snapshot. Dragging a tile onto another cell moves the snapshot
// there (or swaps it with the one there) in the document at once; releasing it
// over its own cell is a click.
class SnapshotGrid : public TileGrid
{
public:
    explicit SnapshotGrid (Model::Snapshot& newModel);
    ~SnapshotGrid() override;

    // Shows `bankNumber`: captions the cells and rebuilds every tile from the document.
    void reload (int bankNumber);

    int getCurrentBankNumber() const { return currentBankNumber; }

    void resized() override;

    // After a drop on another cell, with the bank and slot before and after.
    std::function<void (int sourceBankNumber, int sourceSlot, int destBankNumber, int destSlot)> onSnapshotMove;
    // After a tile was released over its own cell.
    std::function<void (int bankNumber, int slot)> onClick;

private:
    void tileClicked (int bankNumber, int slot) override;
    void tileDropped (int bankNumber, int sourceSlot, int targetSlot) override;

    void update();

    Model::Snapshot& model;
    int currentBankNumber = 0;
    juce::Grid grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotGrid)
};
