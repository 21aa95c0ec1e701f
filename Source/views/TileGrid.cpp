#include "views/TileGrid.h"

TileGrid::TileGrid()
{
    // The grid sees every press and release on its cells and tiles.
    addMouseListener (this, true);
}

TileGrid::~TileGrid() { removeMouseListener (this); }

void TileGrid::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}

Slot& TileGrid::getCell (int slot) { return cells[(size_t) slot]; }

void TileGrid::resetCells (int pageNumber)
{
    for (int i = 0; i < numSlots; ++i)
        cells[(size_t) i].reset (pageNumber, i);
}

juce::Rectangle<int> TileGrid::getCellBounds (int slot) const
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return {};

    return cells[(size_t) slot].getBounds();
}

void TileGrid::addTile (std::unique_ptr<DraggableTile> tile)
{
    auto* added = tiles.add (std::move (tile));
    added->onDrag = [this, added] (int, int x, int y) { trackDrag (*added, x, y); };
    addAndMakeVisible (added);
}

void TileGrid::removeTiles()
{
    for (auto* tile : tiles)
        removeChildComponent (tile);

    tiles.clear();
}

void TileGrid::layoutTiles()
{
    for (auto* tile : tiles)
        tile->setBounds (getCellBounds (tile->getSlot()));
}

Slot* TileGrid::cellAt (int x, int y)
{
    for (auto& cell : cells)
        if (cell.getBounds().contains (x, y))
            return &cell;

    return nullptr;
}

DraggableTile* TileGrid::tileOn (int slot) const
{
    for (auto* tile : tiles)
        if (tile->getSlot() == slot)
            return tile;

    return nullptr;
}

DraggableTile* TileGrid::findTile (const juce::Component* component) const
{
    // Only a pointer comparison: the component may be anything, even one that
    // a rebuild has already deleted.
    for (auto* tile : tiles)
        if (tile == component)
            return tile;

    return nullptr;
}

void TileGrid::trackDrag (DraggableTile& dragged, int x, int y)
{
    auto* cell = cellAt (x, y);

    if (cell == nullptr)
        return;

    const auto id = cell->getId();

    if (dragTargetId != notSet && dragTargetId != id)
    {
        if (juce::isPositiveAndBelow (dragTargetId, numSlots))
            cells[(size_t) dragTargetId].setDragTarget (false);

        if (auto* previous = tileOn (dragTargetId))
            previous->setDragTarget (false);
    }

    if (auto* tile = tileOn (id))
    {
        if (tile != &dragged)
            tile->setDragTarget (true);
    }
    else if (id != dragTargetId)
    {
        cell->setDragTarget (true);
    }

    dragTargetId = id;
}

void TileGrid::mouseDown (const juce::MouseEvent& event)
{
    // A new press starts a new drag: the target found during an earlier press
    // does not count for this one.
    if (findTile (event.eventComponent) != nullptr)
        dragTargetId = notSet;
}

void TileGrid::mouseUp (const juce::MouseEvent& event)
{
    auto* tile = findTile (event.eventComponent);

    if (tile == nullptr)
        return;

    // Everything the release needs is read here: a drop rebuilds the tiles and
    // deletes this one while the framework is still delivering its event.
    const auto fromSlot = DraggableTile::slotOf (*tile);
    const auto pageNumber = DraggableTile::pageNumberOf (*tile);
    const auto target = dragTargetId != notSet ? dragTargetId : fromSlot;
    dragTargetId = notSet;

    tile->setBounds (getCellBounds (target));

    if (target == fromSlot)
        tileClicked (pageNumber, fromSlot);
    else
        tileDropped (pageNumber, fromSlot, target);
}
