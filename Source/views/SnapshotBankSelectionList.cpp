#include "views/SnapshotBankSelectionList.h"

SnapshotBankSelectionList::SnapshotBankSelectionList()
{
    for (int bankNumber = 0; bankNumber < numBanks; ++bankNumber)
        addItem ("Bank " + juce::String (bankNumber + 1), bankNumber + 1);

    onChange = [this]
    {
        const auto bankNumber = getSelectedId();

        if (bankNumber < 0)
            return;

        if (onBankChange)
            onBankChange (bankNumber);
    };

    setSelectedId (0, juce::sendNotificationAsync);
}

SnapshotBankSelectionList::~SnapshotBankSelectionList() = default;

int SnapshotBankSelectionList::getSelectedId() const { return juce::ComboBox::getSelectedId() - 1; }

void SnapshotBankSelectionList::setSelectedId (int bankNumber, juce::NotificationType notification)
{
    juce::ComboBox::setSelectedId (bankNumber + 1, notification);
}
