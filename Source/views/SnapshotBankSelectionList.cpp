/*
 * Offers the 12 banks through NumberChooser and passes each chosen number on to onBankChange when
 * a handler is set.
 */
#include "views/SnapshotBankSelectionList.h"

SnapshotBankSelectionList::SnapshotBankSelectionList() : NumberChooser ("Bank", numBanks)
{
    fill();
    setSelectedId (0, juce::sendNotificationAsync);
}

SnapshotBankSelectionList::~SnapshotBankSelectionList() = default;

void SnapshotBankSelectionList::numberChosen (int bankNumber)
{
    if (onBankChange)
        onBankChange (bankNumber);
}
