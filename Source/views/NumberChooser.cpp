/*
 * Wraps the ComboBox ids so callers use 0-based numbers. Item ids are number + 1 because ComboBox
 * uses id 0 for no selection, and the change callback passes only real selections to
 * numberChosen().
 */
#include "views/NumberChooser.h"

NumberChooser::NumberChooser (const juce::String& newItemPrefix, int newNumNumbers)
    : itemPrefix (newItemPrefix), numNumbers (newNumNumbers)
{
    onChange = [this]
    {
        const auto number = getSelectedId();

        // No selection reads as 0 - 1 = -1 and is not reported.
        if (number >= 0)
            numberChosen (number);
    };
}

NumberChooser::~NumberChooser() = default;

int NumberChooser::getSelectedId() const { return juce::ComboBox::getSelectedId() - 1; }

void NumberChooser::setSelectedId (int number, juce::NotificationType notification)
{
    juce::ComboBox::setSelectedId (number + 1, notification);
}

void NumberChooser::fill()
{
    clear (juce::dontSendNotification);

    for (int number = 0; number < numNumbers; ++number)
        addItem (itemPrefix + " " + juce::String (number + 1), number + 1);
}
