#pragma once

#include "model/SnapshotModel.h"
#include "views/Slot.h"
#include "views/Snapshot.h"

#include <array>
#include <functional>

// One bank of the snapshot document on 6 x 6 cells, with a tile on the cell of
// every used snapshot. Dragging a tile onto another cell moves the snapshot
// there (or swaps it with the one there) in the document at once; releasing it
// over its own cell is a click.
class SnapshotGrid : public juce::Component
{
public:
    static constexpr int numSlots = 36;
    static constexpr int numColumns = 6;
    static constexpr int numRows = 6;
    static constexpr int notSet = -1;

    explicit SnapshotGrid (Model::Snapshot& newModel);
    ~SnapshotGrid() override;

    // Shows `bankNumber`: captions the cells and rebuilds every tile from the document.
    void reload (int bankNumber);

    int getCurrentBankNumber() const { return currentBankNumber; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // After a drop on another cell, with the bank and slot before and after.
    std::function<void (int sourceBankNumber, int sourceSlot, int destBankNumber, int destSlot)> onSnapshotMove;
    // After a tile was released over its own cell.
    std::function<void (int bankNumber, int slot)> onClick;

private:
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void reset();
    void update();
    void layoutSlotsAndSnapshots (juce::Rectangle<int> area);
    juce::Rectangle<int> getBoundsFromId (int id) const;
    Snapshot* getSlotSnapshot (int slot) const;
    Slot* getSlotFromCoordinages (int x, int y);
    void snapshotDragged (Snapshot& snapshot, int x, int y);
    void drop (int sourceSlot, int targetSlot);

    Model::Snapshot& model;
    int currentBankNumber = 0;
    std::array<Slot, numSlots> slots;
    juce::OwnedArray<Snapshot> snapshots;
    juce::Grid grid;
    int dragTargetId = notSet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotGrid)
};
