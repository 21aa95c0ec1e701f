#pragma once

#include "model/PresetModel.h"
#include "views/ControlDetail.h"
#include "views/PresetGrid.h"
#include "views/PresetPageSelectionList.h"

#include <functional>

// The "Preset" tab: the page chooser at the top right, the grid of the page in
// the middle, "Load preset" at the bottom right and the control editor, which
// covers the whole view while it is open. Every change made here stays in the
// in-memory document.
class PresetView : public juce::Component, public juce::ChangeBroadcaster
{
public:
    explicit PresetView (Model::Preset& newModel);
    ~PresetView() override;

    // Shows a newly imported preset: closes the editor, rebuilds the grid and
    // refills the page chooser, which then turns to the first page.
    void reload();
    void setCurrentPageNumber (int newCurrentPageNumber);
    int getCurrentPageNumber() const { return currentPageNumber; }

    juce::TextButton& getLoadPresetButton();

    void paint (juce::Graphics& g) override;
    void resized() override;

    ControlDetail controlDetail;
    std::function<void (int)> onPageChange;
    std::function<void (int, int, int, int)> onControlMove;

private:
    void reloadPages();
    void openEditor (int pageNumber, int slot);

    Model::Preset& model;
    PresetPageSelectionList pageNumberList;
    PresetGrid grid;
    juce::TextButton loadPresetButton;
    int currentPageNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetView)
};
