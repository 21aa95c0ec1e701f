#include "views/PresetPageSelectionList.h"

PresetPageSelectionList::PresetPageSelectionList() : NumberChooser ("Page", numPages) {}

PresetPageSelectionList::~PresetPageSelectionList() = default;

void PresetPageSelectionList::set (juce::Array<Model::Preset::Page> newPages)
{
    fill();

    // A page without a name keeps its number, so that no item is blank.
    for (const auto& page : newPages)
        if (juce::isPositiveAndNotGreaterThan (page.id, numPages) && page.id > 0 && page.name.isNotEmpty())
            changeItemText (page.id, page.name);

    setSelectedId (0, juce::sendNotificationAsync);
}

void PresetPageSelectionList::numberChosen (int pageNumber)
{
    if (onPageChange)
        onPageChange (pageNumber);
}
