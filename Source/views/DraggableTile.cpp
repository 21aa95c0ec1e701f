/*
 * Gives each grid tile its shared mouse behaviour. The constructor packs page and slot into the
 * component id, and the static readers unpack it. Hover and drag-target changes repaint the tile.
 * The drag handlers move it with a ComponentDragger, which needs mouseDown first to note where the
 * tile was grabbed.
 */
#include "views/DraggableTile.h"

DraggableTile::DraggableTile (int newPageNumber, int newSlot) : pageNumber (newPageNumber), slot (newSlot)
{
    // Example: page 2, slot 5 gives the id "77", which pageNumberOf() reads as 77 / 36 = 2 and
    // slotOf() as 77 % 36 = 5.
    setComponentID (juce::String (pageNumber * slotsPerPage + slot));
}

DraggableTile::~DraggableTile() = default;

void DraggableTile::setDragTarget (bool shouldBeDragTarget)
{
    withDragTarget = shouldBeDragTarget;
    repaint();
}

int DraggableTile::pageNumberOf (const juce::Component& tile)
{
    return tile.getComponentID().getIntValue() / slotsPerPage;
}

int DraggableTile::slotOf (const juce::Component& tile) { return tile.getComponentID().getIntValue() % slotsPerPage; }

void DraggableTile::mouseEnter (const juce::MouseEvent&)
{
    withMouseOver = true;
    repaint();
}

void DraggableTile::mouseExit (const juce::MouseEvent&)
{
    withMouseOver = false;
    repaint();
}

void DraggableTile::mouseDown (const juce::MouseEvent& event)
{
    myDragger.startDraggingComponent (this, event);
    // Raised so the dragged tile paints above its neighbours.
    toFront (true);
}

void DraggableTile::mouseDrag (const juce::MouseEvent& event)
{
    myDragger.dragComponent (this, event, nullptr);

    if (onDrag)
        onDrag (slot, getX() + getWidth() / 2, getY() + getHeight() / 2);
}
