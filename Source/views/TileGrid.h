#pragma once

#include "views/DraggableTile.h"
#include "views/Slot.h"

#include <array>
#include <memory>

// What the preset and snapshot grids share: 6 x 6 cells of one page (or bank),
// tiles laid over them, and the handling of the mouse. A tile dragged over a
// cell marks that cell, or the other tile on it; releasing a tile over another
// cell than its own is a drop there, releasing it over its own cell (or having
// crossed no cell) is a click. What a click or a drop does is the grid's own.
class TileGrid : public juce::Component
{
public:
    static constexpr int numSlots = DraggableTile::slotsPerPage;
    static constexpr int numColumns = 6;
    static constexpr int numRows = 6;
    static constexpr int notSet = -1;

    ~TileGrid() override;

    void paint (juce::Graphics& g) override;

protected:
    TileGrid();

    // The cell of `slot` (0 to 35); the grid places and shows it.
    Slot& getCell (int slot);
    // Gives every cell `pageNumber` and its slot, and clears the drag marks.
    void resetCells (int pageNumber);
    juce::Rectangle<int> getCellBounds (int slot) const;

    // Shows `tile` over the grid and follows its drags.
    void addTile (std::unique_ptr<DraggableTile> tile);
    void removeTiles();
    // Puts every tile on its cell.
    void layoutTiles();

private:
    // A tile was released over its own cell.
    virtual void tileClicked (int pageNumber, int slot) = 0;
    // A tile was released over another cell: the tiles are still as they were.
    virtual void tileDropped (int pageNumber, int fromSlot, int toSlot) = 0;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void trackDrag (DraggableTile& dragged, int x, int y);
    Slot* cellAt (int x, int y);
    DraggableTile* tileOn (int slot) const;
    DraggableTile* findTile (const juce::Component* component) const;

    std::array<Slot, numSlots> cells;
    juce::OwnedArray<DraggableTile> tiles;
    int dragTargetId = notSet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TileGrid)
};
