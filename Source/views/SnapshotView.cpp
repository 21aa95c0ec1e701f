/*
 * Wires the bank chooser, the grid and the editor together around one snapshot document. Bank
 * choices, grid moves, and editor saves or removals each pass through to the view's own callbacks.
 * After a save or removal the grid is reloaded, so the tile shows the new name and colour or is
 * gone. A click opens the editor on the clicked record; the editor is a hidden child laid over the
 * whole view.
 */
#include "views/SnapshotView.h"

SnapshotView::SnapshotView (Model::Snapshot& newModel) : model (newModel), grid (newModel), snapshotDetail (newModel)
{
    bankNumberList.onBankChange = [this] (int bankNumber) { bankChosen (bankNumber); };

    grid.onSnapshotMove = [this] (int sourceBankNumber, int sourceSlot, int destBankNumber, int destSlot)
    {
        if (onSnapshotMove)
            onSnapshotMove (sourceBankNumber, sourceSlot, destBankNumber, destSlot);
    };

    grid.onClick = [this] (int bankNumber, int slot) { snapshotClicked (bankNumber, slot); };

    snapshotDetail.onSnapshotRemove = [this] (int bankNumber, int slot)
    {
        if (onSnapshotRemove)
            onSnapshotRemove (bankNumber, slot);

        // The reload comes after reporting, so the grid reads the record as it is once the handler
        // has run.
        grid.reload (currentBankNumber);
    };

    snapshotDetail.onSnapshotSave = [this] (int bankNumber, int slot)
    {
        if (onSnapshotSave)
            onSnapshotSave (bankNumber, slot);

        grid.reload (currentBankNumber);
    };

    addAndMakeVisible (bankNumberList);
    addAndMakeVisible (grid);
    // Added hidden: only a click on a tile shows the editor.
    addChildComponent (snapshotDetail);
}

SnapshotView::~SnapshotView() = default;

void SnapshotView::reload()
{
    JUCE_ASSERT_MESSAGE_THREAD
    snapshotDetail.setVisible (false);
    grid.reload (currentBankNumber);
}

void SnapshotView::setCurrentBankNumber (int newCurrentBankNumber)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The controller's bank-switch event is stored unchecked; a bank the chooser
    // cannot show would come back from it as "no bank".
    if (newCurrentBankNumber < 0 || newCurrentBankNumber >= SnapshotBankSelectionList::numBanks)
        return;

    currentBankNumber = newCurrentBankNumber;
    bankNumberList.setSelectedId (currentBankNumber, juce::sendNotificationAsync);
    // Reloads at once instead of waiting for the chooser's asynchronous notification, which calls
    // bankChosen later.
    grid.reload (currentBankNumber);
}

void SnapshotView::bankChosen (int bankNumber)
{
    currentBankNumber = bankNumber;

    if (onBankChange)
        onBankChange (currentBankNumber);

    grid.reload (currentBankNumber);
}

void SnapshotView::snapshotClicked (int bankNumber, int slot)
{
    // get hands back a reference, and contains checks that it is a record of the current list
    // before the editor keeps a pointer to it.
    auto& record = model.get (bankNumber, slot);

    // A tile left over from a list that has since been replaced: show the
    // document as it is instead of editing a record that is gone.
    if (! model.contains (record))
    {
        grid.reload (currentBankNumber);
        return;
    }

    snapshotDetail.setModel (record);
    snapshotDetail.setVisible (true);
    // Brought to the front so the overlay covers the grid and its tiles.
    snapshotDetail.toFront (true);
}

void SnapshotView::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void SnapshotView::resized()
{
    auto bounds = getLocalBounds();
    auto header = bounds.removeFromTop (40);
    // The header is 40 px high, with the chooser in its right quarter inset by 7 px: on an 800 px
    // wide view that is 186 x 26. The bottom 40 px stay empty, and the editor covers the whole
    // view.
    bankNumberList.setBounds (header.removeFromRight (header.getWidth() / 4).reduced (7));
    bounds.removeFromBottom (40);
    grid.setBounds (bounds);
    snapshotDetail.setBounds (getLocalBounds());
}
