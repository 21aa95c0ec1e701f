#include "views/PresetPageSelectionList.h"

PresetPageSelectionList::PresetPageSelectionList() : juce::ComboBox (juce::String()) {}

PresetPageSelectionList::~PresetPageSelectionList() = default;

void PresetPageSelectionList::set (juce::Array<Model::Preset::Page> newPages)
{
    clear (juce::dontSendNotification);

    for (int i = 1; i <= numPages; ++i)
        addItem ("Page " + juce::String (i), i);

    // A page without a name keeps its number, so that no item is blank.
    for (const auto& page : newPages)
        if (juce::isPositiveAndNotGreaterThan (page.id, numPages) && page.id > 0 && page.name.isNotEmpty())
            changeItemText (page.id, page.name);

    setSelectedId (0, juce::sendNotificationAsync);
}

int PresetPageSelectionList::getSelectedId() const { return juce::ComboBox::getSelectedId() - 1; }

void PresetPageSelectionList::setSelectedId (int newItemId, juce::NotificationType notification)
{
    juce::ComboBox::setSelectedId (newItemId + 1, notification);
}

void PresetPageSelectionList::paint (juce::Graphics& g) { juce::ComboBox::paint (g); }

void PresetPageSelectionList::resized() { juce::ComboBox::resized(); }
