#pragma once

#include "model/PresetModel.h"
#include "views/NumberChooser.h"

#include <functional>

// The page chooser: always the 12 pages "Page 1" to "Page 12", some of them
// renamed by the preset's page list. It is empty until the first preset is set.
class PresetPageSelectionList : public NumberChooser
{
public:
    static constexpr int numPages = 12;

    PresetPageSelectionList();
    ~PresetPageSelectionList() override;

    // Refills the 12 items, names those the preset names and selects the first
    // page; the change is reported asynchronously.
    void set (juce::Array<Model::Preset::Page> newPages);

    // Called when the selection changes to a page, never for a selection of no page.
    std::function<void (int pageNumber)> onPageChange;

private:
    void numberChosen (int pageNumber) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPageSelectionList)
};
