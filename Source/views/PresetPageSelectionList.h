#pragma once

#include "model/PresetModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The page chooser: always the 12 pages "Page 1" to "Page 12" (item id = page
// + 1), some of them renamed by the preset's page list. Its ids in and out are
// 0-based pages.
class PresetPageSelectionList : public juce::ComboBox
{
public:
    PresetPageSelectionList();
    ~PresetPageSelectionList() override;

    static constexpr int numPages = 12;

    // Refills the 12 items, names those the preset names and selects the first
    // page; the change is reported asynchronously.
    void set (juce::Array<Model::Preset::Page> newPages);

    // The selected 0-based page; -1 when nothing is selected.
    int getSelectedId() const;
    void setSelectedId (int newItemId, juce::NotificationType notification);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPageSelectionList)
};
