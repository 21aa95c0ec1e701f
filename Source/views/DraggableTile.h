#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the tiles on a grid share when they are handled: a tile brightens under
// the mouse, can be marked as the target of another tile's drag, and follows
// the mouse while dragged, reporting its centre on every movement. Where it is
// released is for the grid to decide.
//
// A tile stands on one slot of one page (or bank) of 36 slots; its component id
// is the decimal text of page * 36 + slot, which the grids read back with
// pageNumberOf() and slotOf().
class DraggableTile : public juce::Component
{
public:
    ~DraggableTile() override;

    static constexpr int slotsPerPage = 36;

    // The page and the slot that a tile's component id names.
    static int pageNumberOf (const juce::Component& tile);
    static int slotOf (const juce::Component& tile);

    void setDragTarget (bool shouldBeDragTarget);
    bool isDragTarget() const { return withDragTarget; }
    int getPageNumber() const { return pageNumber; }
    int getSlot() const { return slot; }

    // Called on every drag movement with the tile's slot and the centre of its
    // bounds in its parent's coordinates.
    std::function<void (int slot, int x, int y)> onDrag;

protected:
    DraggableTile (int newPageNumber, int newSlot);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

    const int pageNumber;
    const int slot;
    juce::ComponentDragger myDragger;
    bool withMouseOver = false;
    bool withDragTarget = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableTile)
};
