#include "views/PresetGrid.h"

PresetGrid::PresetGrid (Model::Preset& newModel) : model (newModel)
{
    for (int i = 0; i < numSlots; ++i)
    {
        addAndMakeVisible (slots[(size_t) i]);
        addAndMakeVisible (groupSlots[(size_t) i]);
    }

    // The grid sees every press and release on its cells and tiles.
    addMouseListener (this, true);
}

PresetGrid::~PresetGrid() { removeMouseListener (this); }

void PresetGrid::reload (int pageNumber)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentPageNumber = pageNumber;
    reset();
    update();
    resized();
}

void PresetGrid::reset()
{
    for (int i = 0; i < numSlots; ++i)
        slots[(size_t) i].reset (currentPageNumber, i);

    for (auto* tile : controls)
        removeChildComponent (tile);
    controls.clear();

    for (int i = 0; i < numSlots; ++i)
        groupSlots[(size_t) i].reset (currentPageNumber, i);

    for (auto* tile : groups)
        removeChildComponent (tile);
    groups.clear();
}

void PresetGrid::update()
{
    for (const auto& group : model.getGroups())
    {
        if (group.pageNumber != currentPageNumber || ! juce::isPositiveAndBelow (group.slot, numSlots))
            continue;

        auto* tile =
            groups.add (std::make_unique<Group> (group.pageNumber, group.slot, group.name, group.colour, group.span));
        addAndMakeVisible (tile);
    }

    for (const auto& control : model.getAllControls())
    {
        if (control.pageNumber != currentPageNumber || ! control.isUsed
            || ! juce::isPositiveAndBelow (control.slot, numSlots))
            continue;

        auto tile = Control::createControl (control.type,
                                            currentPageNumber,
                                            control.slot,
                                            control.name,
                                            control.colour,
                                            getBoundsFromId (control.slot));

        if (tile == nullptr)
            continue;

        auto* added = controls.add (std::move (tile));
        added->onDrag = [this, added] (int, int x, int y) { trackDrag (*added, x, y); };
        addAndMakeVisible (added);
    }
}

void PresetGrid::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}

void PresetGrid::resized()
{
    controlWidth = (getWidth() - 7 * paddingHorizontal) / numColumns;
    rowHeight = (getHeight() - 2 * paddingVertical) / numRows;
    controlHeight = (int) ((float) rowHeight * 0.66f);
    groupHeight = (int) ((float) rowHeight * 0.33f);

    for (int i = 0; i < numSlots; ++i)
    {
        slots[(size_t) i].setBounds (getBoundsFromId (i));
        groupSlots[(size_t) i].setBounds (getGroupStripBounds (i));
    }

    for (auto* tile : controls)
        tile->setBounds (getBoundsFromId (tile->getSlot()));

    for (auto* tile : groups)
    {
        // Anything past the sixth column lies outside the grid anyway.
        const auto span = juce::jlimit (0, numColumns, tile->getSpan());
        const auto strip = getGroupStripBounds (tile->getSlot());
        tile->setBounds (strip.getX(),
                         strip.getY(),
                         juce::jmax (0, controlWidth * span + paddingHorizontal * (span - 1)),
                         12);
    }
}

juce::Rectangle<int> PresetGrid::getBoundsFromId (int id) const
{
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

    return { (controlWidth + paddingHorizontal) * column + paddingHorizontal,
             (controlHeight + groupHeight) * row + paddingVertical,
             controlWidth,
             groupHeight };
}

Control* PresetGrid::getSlotControl (int slot) const
{
    for (auto* tile : controls)
        if (tile->getSlot() == slot)
            return tile;

    return nullptr;
}

Slot* PresetGrid::getSlotFromCoordinages (int x, int y)
{
    for (auto& slot : slots)
        if (slot.getBounds().contains (x, y))
            return &slot;

    return nullptr;
}

Control* PresetGrid::findTile (juce::Component* component) const
{
    // Only a pointer comparison: the released component may be anything.
    for (auto* tile : controls)
        if (tile == component)
            return tile;

    return nullptr;
}

void PresetGrid::trackDrag (Control& dragged, int x, int y)
{
    auto* cell = getSlotFromCoordinages (x, y);

    if (cell == nullptr)
        return;

    const auto id = cell->getId();

    if (dragTargetId != notSet && dragTargetId != id)
    {
        if (juce::isPositiveAndBelow (dragTargetId, numSlots))
            slots[(size_t) dragTargetId].setDragTarget (false);

        if (auto* previous = getSlotControl (dragTargetId))
            previous->setDragTarget (false);
    }

    if (auto* tile = getSlotControl (id))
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

void PresetGrid::mouseDown (const juce::MouseEvent& event)
{
    // A new press starts a new drag: the target found during an earlier press
    // does not count for this one.
    if (findTile (event.eventComponent) != nullptr)
        dragTargetId = notSet;
}

void PresetGrid::mouseUp (const juce::MouseEvent& event)
{
    auto* tile = findTile (event.eventComponent);

    if (tile == nullptr || tile->getName() != Control::controlText)
        return;

    // Everything the release needs is read here: a drop rebuilds the page and
    // deletes the tile while the release is still being delivered.
    const auto fromSlot = DraggableTile::slotOf (*tile);
    const auto tilePage = DraggableTile::pageNumberOf (*tile);
    const auto hasId = tile->getComponentID().isNotEmpty();
    const auto target = dragTargetId != notSet ? dragTargetId : fromSlot;
    dragTargetId = notSet;

    tile->setBounds (getBoundsFromId (target));

    if (target == fromSlot)
    {
        if (hasId && onClick)
            onClick (tilePage, fromSlot);
        return;
    }

    drop (tilePage, fromSlot, target);
}

void PresetGrid::drop (int tilePage, int fromSlot, int target)
{
    const auto move = model.moveControl (tilePage, fromSlot, target);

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
                                     + " slot: " + juce::String (target));

    reload (currentPageNumber);

    if (onControlMove)
        onControlMove (currentPageNumber, fromSlot, currentPageNumber, target);
}

void PresetGrid::changeListenerCallback (juce::ChangeBroadcaster*) { reload (currentPageNumber); }
