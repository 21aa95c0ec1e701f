#include "views/SnapshotGrid.h"

SnapshotGrid::SnapshotGrid (Model::Snapshot& newModel) : model (newModel)
{
    for (auto& slot : slots)
        addAndMakeVisible (slot);

    using Track = juce::Grid::TrackInfo;
    grid.rowGap = juce::Grid::Px (8);
    grid.columnGap = juce::Grid::Px (8);

    for (int i = 0; i < numRows; ++i)
        grid.templateRows.add (Track (juce::Grid::Fr (1)));

    for (int i = 0; i < numColumns; ++i)
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));

    for (auto& slot : slots)
        grid.items.add (juce::GridItem (slot));

    // The grid sees the presses and releases of every cell and tile.
    addMouseListener (this, true);
}

SnapshotGrid::~SnapshotGrid() { removeMouseListener (this); }

void SnapshotGrid::reload (int bankNumber)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentBankNumber = bankNumber;
    reset();
    update();
    repaint();
}

void SnapshotGrid::reset()
{
    for (int i = 0; i < numSlots; ++i)
        slots[(size_t) i].reset (currentBankNumber, i);

    for (auto* snapshot : snapshots)
        removeChildComponent (snapshot);

    snapshots.clear();
}

void SnapshotGrid::update()
{
    for (const auto& record : model.getAll())
    {
        if (record.bankNumber != currentBankNumber || ! record.isUsed || record.slot < 0 || record.slot >= numSlots)
            continue;

        auto* snapshot = snapshots.add (
            new Snapshot (currentBankNumber, record.slot, record.name, record.colour, getBoundsFromId (record.slot)));
        snapshot->onDrag = [this, snapshot] (int, int x, int y) { snapshotDragged (*snapshot, x, y); };
        addAndMakeVisible (snapshot);
    }
}

void SnapshotGrid::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}

void SnapshotGrid::resized() { layoutSlotsAndSnapshots (getLocalBounds().reduced (8)); }

void SnapshotGrid::layoutSlotsAndSnapshots (juce::Rectangle<int> area)
{
    grid.performLayout (area);

    for (auto* snapshot : snapshots)
        snapshot->setBounds (getBoundsFromId (snapshot->getSlot()));
}

juce::Rectangle<int> SnapshotGrid::getBoundsFromId (int id) const
{
    if (id < 0 || id >= numSlots)
        return {};

    return slots[(size_t) id].getBounds();
}

Snapshot* SnapshotGrid::getSlotSnapshot (int slot) const
{
    for (auto* snapshot : snapshots)
        if (snapshot->getSlot() == slot)
            return snapshot;

    return nullptr;
}

Slot* SnapshotGrid::getSlotFromCoordinages (int x, int y)
{
    for (auto& slot : slots)
        if (slot.getBounds().contains (x, y))
            return &slot;

    return nullptr;
}

void SnapshotGrid::snapshotDragged (Snapshot& snapshot, int x, int y)
{
    auto* slot = getSlotFromCoordinages (x, y);

    if (slot == nullptr)
        return;

    const auto id = slot->getId();

    if (dragTargetId != notSet && dragTargetId != id)
    {
        slots[(size_t) dragTargetId].setDragTarget (false);

        if (auto* previous = getSlotSnapshot (dragTargetId))
            previous->setDragTarget (false);
    }

    auto* target = getSlotSnapshot (id);

    if (target == nullptr)
    {
        if (id != dragTargetId)
            slot->setDragTarget (true);
    }
    else if (target != &snapshot)
    {
        target->setDragTarget (true);
    }

    dragTargetId = id;
}

void SnapshotGrid::mouseDown (const juce::MouseEvent& event)
{
    // A release counts only the cells found during its own press.
    if (event.eventComponent != nullptr && event.eventComponent->getName() == Snapshot::snapshotText)
        dragTargetId = notSet;
}

void SnapshotGrid::mouseUp (const juce::MouseEvent& event)
{
    auto* snapshot = dynamic_cast<Snapshot*> (event.eventComponent);

    if (snapshot == nullptr || snapshot->getName() != Snapshot::snapshotText || ! snapshots.contains (snapshot))
        return;

    // Everything the release needs is read here: a drop rebuilds the tiles and
    // deletes this one while the framework is still delivering its event.
    const auto sourceSlot = DraggableTile::slotOf (*snapshot);
    const auto bankNumber = DraggableTile::pageNumberOf (*snapshot);
    const auto targetSlot = dragTargetId != notSet ? dragTargetId : sourceSlot;

    snapshot->setBounds (getBoundsFromId (targetSlot));

    if (targetSlot == sourceSlot)
    {
        if (onClick)
            onClick (bankNumber, sourceSlot);

        return;
    }

    drop (sourceSlot, targetSlot);
}

void SnapshotGrid::drop (int sourceSlot, int targetSlot)
{
    // A tile whose record has gone from the document (the list was replaced
    // since the last reload) moves nothing: the grid only catches up.
    if (! model.move (currentBankNumber, sourceSlot, targetSlot).moved)
    {
        reload (currentBankNumber);
        return;
    }

    reload (currentBankNumber);

    if (onSnapshotMove)
        onSnapshotMove (currentBankNumber, sourceSlot, currentBankNumber, targetSlot);
}
