/*
 * Shows one page of the preset. The constructor adds every cell and group strip once. reload()
 * then discards and rebuilds the group headers and control tiles from the document and lays them
 * out again. It runs on every page change, drop, editor change and stale click. tileDropped()
 * leaves the move to the model and rebuilds from the result.
 */
#include "views/PresetGrid.h"

PresetGrid::PresetGrid (Model::Preset& newModel) : model (newModel)
{
    for (int i = 0; i < numSlots; ++i)
    {
        addAndMakeVisible (getCell (i));
        addAndMakeVisible (groupSlots[(size_t) i]);
    }
}

PresetGrid::~PresetGrid() = default;

void PresetGrid::reload (int pageNumber)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentPageNumber = pageNumber;
    // Order matters: reset() clears the old page, update() creates the new tiles, and resized()
    // then bounds the new group headers, which update() leaves unsized.
    reset();
    update();
    resized();
}

void PresetGrid::reset()
{
    resetCells (currentPageNumber);
    removeTiles();

    for (int i = 0; i < numSlots; ++i)
        groupSlots[(size_t) i].reset (currentPageNumber, i);

    // Headers are detached before the owned array deletes them, so no deleted child stays attached
    // to the grid.
    for (auto* tile : groups)
        removeChildComponent (tile);
    groups.clear();
}

void PresetGrid::update()
{
    for (const auto& group : model.getGroups())
    {
        // Groups on other pages, or whose slot lies outside the grid, get no header, so a bad
        // record never addresses a strip that does not exist.
        if (group.pageNumber != currentPageNumber || ! juce::isPositiveAndBelow (group.slot, numSlots))
            continue;

        auto* tile =
            groups.add (std::make_unique<Group> (group.pageNumber, group.slot, group.name, group.colour, group.span));
        addAndMakeVisible (tile);
    }

    for (const auto& control : model.getAllControls())
    {
        // Records that are unused, on another page or outside the grid get no tile.
        if (control.pageNumber != currentPageNumber || ! control.isUsed
            || ! juce::isPositiveAndBelow (control.slot, numSlots))
            continue;

        auto tile = Control::createControl (control.type,
                                            currentPageNumber,
                                            control.slot,
                                            control.name,
                                            control.colour,
                                            getBoundsFromId (control.slot));

        if (tile != nullptr)
            addTile (std::move (tile));
    }
}

void PresetGrid::resized()
{
    // Seven gaps: one left of each of the six columns and one at the right edge. For example, a
    // width of 670 gives (670 - 70) / 6 = 100, and a height of 620 gives rows of 100, split into
    // controls of 66 and strips of 33.
    controlWidth = (getWidth() - 7 * paddingHorizontal) / numColumns;
    rowHeight = (getHeight() - 2 * paddingVertical) / numRows;
    controlHeight = (int) ((float) rowHeight * 0.66f);
    groupHeight = (int) ((float) rowHeight * 0.33f);

    for (int i = 0; i < numSlots; ++i)
    {
        getCell (i).setBounds (getBoundsFromId (i));
        groupSlots[(size_t) i].setBounds (getGroupStripBounds (i));
    }

    layoutTiles();

    for (auto* tile : groups)
    {
        // Anything past the sixth column lies outside the grid anyway.
        const auto span = juce::jlimit (0, numColumns, tile->getSpan());
        const auto strip = getGroupStripBounds (tile->getSlot());
        // The width covers span cells and the span - 1 gaps between them, so span 3 with
        // controlWidth 100 gives 320. The height is a fixed 12 pixels, not the strip height.
        tile->setBounds (strip.getX(),
                         strip.getY(),
                         juce::jmax (0, controlWidth * span + paddingHorizontal * (span - 1)),
                         12);
    }
}

juce::Rectangle<int> PresetGrid::getBoundsFromId (int id) const
{
    // Cells run row by row: id 14 is row 2, column 2, and with the sizes above its cell starts at
    // x = 110 * 2 + 10 = 230 and y = 99 * 2 + 10 + 33 = 241.
    const auto row = id / numColumns;
    const auto column = id % numColumns;

    return { (controlWidth + paddingHorizontal) * column + paddingHorizontal,
             (controlHeight + groupHeight) * row + paddingVertical + groupHeight,
             controlWidth,
             controlHeight };
}

juce::Rectangle<int> PresetGrid::getGroupStripBounds (int id) const
{
    const auto row = id / numColumns;
    const auto column = id % numColumns;

    // The strip sits directly above its cell, with the same x and width, and the cell starts
    // groupHeight lower.
    return { (controlWidth + paddingHorizontal) * column + paddingHorizontal,
             (controlHeight + groupHeight) * row + paddingVertical,
             controlWidth,
             groupHeight };
}

void PresetGrid::tileClicked (int pageNumber, int slot)
{
    if (onClick)
        onClick (pageNumber, slot);
}

void PresetGrid::tileDropped (int pageNumber, int fromSlot, int toSlot)
{
    const auto move = model.moveControl (pageNumber, fromSlot, toSlot);

    // A tile whose record has gone from the document (the preset was replaced
    // since the last reload) moves nothing: the grid only catches up.
    if (! move.moved)
    {
        reload (currentPageNumber);
        return;
    }

    if (move.displaced)
        juce::Logger::outputDebugString ("Replacing page: " + juce::String (currentPageNumber)
                                         + " slot: " + juce::String (fromSlot));

    juce::Logger::outputDebugString ("Placing to: page: " + juce::String (currentPageNumber)
                                     + " slot: " + juce::String (toSlot));

    // The grid is rebuilt before onControlMove fires, so the listener finds it already matching
    // the document.
    reload (currentPageNumber);

    if (onControlMove)
        onControlMove (currentPageNumber, fromSlot, currentPageNumber, toSlot);
}

void PresetGrid::changeListenerCallback (juce::ChangeBroadcaster*) { reload (currentPageNumber); }
