#pragma once

#include "model/PresetModel.h"
#include "views/Control.h"
#include "views/Group.h"
#include "views/GroupSlot.h"
#include "views/TileGrid.h"

#include <array>
#include <functional>

// One page of the preset on 6 x 6 cells, with a strip above every cell for the
// group headers, a header tile per group and a tile per used control. Dragging
// a tile onto another cell moves its control there, or swaps it with the
// control on that cell; releasing it over its own cell is a click. Moves and
// swaps change the document's records in place.
class PresetGrid : public TileGrid, public juce::ChangeListener
{
public:
    explicit PresetGrid (Model::Preset& newModel);
    ~PresetGrid() override;

    // Rebuilds every tile of `pageNumber` from the document.
    void reload (int pageNumber);
    int getCurrentPageNumber() const { return currentPageNumber; }

    void resized() override;

    // The control editor saved or removed a control: the page is rebuilt.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // After a drop: (source page, source slot, destination page, destination slot).
    std::function<void (int, int, int, int)> onControlMove;

    // A tile released over its own cell: (page, slot).
    std::function<void (int, int)> onClick;

private:
    void tileClicked (int pageNumber, int slot) override;
    void tileDropped (int pageNumber, int fromSlot, int toSlot) override;

    void reset();
    void update();

    juce::Rectangle<int> getBoundsFromId (int id) const;
    juce::Rectangle<int> getGroupStripBounds (int id) const;

    Model::Preset& model;
    int currentPageNumber = 0;
    std::array<GroupSlot, numSlots> groupSlots;
    juce::OwnedArray<Group> groups;

    const int paddingHorizontal = 10;
    const int paddingVertical = 10;
    int controlWidth = 0;
    int rowHeight = 0;
    int controlHeight = 0;
    int groupHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetGrid)
};
