/*
 * Lays out 36 cells with juce::Grid and, for the current bank, puts a tile over the cell of each
 * used record in the document. reload rebuilds everything: cells are recaptioned, old tiles
 * deleted and new ones made from the model, so no tile keeps state across a reload. Clicks go
 * straight to onClick. Drops go through model.move, then a reload, then onSnapshotMove.
 */
#include "views/SnapshotGrid.h"

SnapshotGrid::SnapshotGrid (Model::Snapshot& newModel) : model (newModel)
{
    for (int i = 0; i < numSlots; ++i)
        addAndMakeVisible (getCell (i));

    using Track = juce::Grid::TrackInfo;
    // There are 8 px gaps and equal tracks. A 500 px wide grid, reduced to 484 px, minus five 8 px
    // gaps leaves 444 px, so each column is 74 px.
    grid.rowGap = juce::Grid::Px (8);
    grid.columnGap = juce::Grid::Px (8);

    for (int i = 0; i < numRows; ++i)
        grid.templateRows.add (Track (juce::Grid::Fr (1)));

    for (int i = 0; i < numColumns; ++i)
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));

    for (int i = 0; i < numSlots; ++i)
        grid.items.add (juce::GridItem (getCell (i)));
}

SnapshotGrid::~SnapshotGrid() = default;

void SnapshotGrid::reload (int bankNumber)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentBankNumber = bankNumber;
    // Cells are reset before tiles are rebuilt, since update places each new tile at its cell's
    // bounds.
    resetCells (currentBankNumber);
    removeTiles();
    update();
    repaint();
}

void SnapshotGrid::update()
{
    for (const auto& record : model.getAll())
    {
        // Records of another bank, unused records and slots outside 0 to 35 get no tile.
        if (record.bankNumber != currentBankNumber || ! record.isUsed
            || ! juce::isPositiveAndBelow (record.slot, numSlots))
            continue;

        addTile (std::make_unique<Snapshot> (currentBankNumber,
                                             record.slot,
                                             record.name,
                                             record.colour,
                                             getCellBounds (record.slot)));
    }
}

void SnapshotGrid::resized()
{
    // The tiles copy the cell bounds, so they are laid out only after the grid has placed the
    // cells.
    grid.performLayout (getLocalBounds().reduced (8));
    layoutTiles();
}

void SnapshotGrid::tileClicked (int bankNumber, int slot)
{
    if (onClick)
        onClick (bankNumber, slot);
}

void SnapshotGrid::tileDropped (int, int sourceSlot, int targetSlot)
{
    // A tile whose record has gone from the document (the list was replaced
    // since the last reload) moves nothing: the grid only catches up.
    if (! model.move (currentBankNumber, sourceSlot, targetSlot).moved)
    {
        reload (currentBankNumber);
        return;
    }

    // onSnapshotMove fires only after the document really moved the record and the grid shows the
    // result.
    reload (currentBankNumber);

    if (onSnapshotMove)
        onSnapshotMove (currentBankNumber, sourceSlot, currentBankNumber, targetSlot);
}
