/*
 * Wires the Preset tab. Choosing a page stores it, reports it through onPageChange and reloads the
 * grid. Clicking a tile opens the control editor on its record. The editor broadcasts to the grid,
 * so a save or removal redraws the page. The editor starts hidden and is brought over everything
 * when opened.
 */
#include "views/PresetView.h"

PresetView::PresetView (Model::Preset& newModel) : controlDetail (newModel), model (newModel), grid (newModel)
{
    pageNumberList.onPageChange = [this] (int page)
    {
        currentPageNumber = page;

        if (onPageChange)
            onPageChange (currentPageNumber);

        grid.reload (currentPageNumber);
    };

    grid.onClick = [this] (int pageNumber, int slot) { openEditor (pageNumber, slot); };

    loadPresetButton.setButtonText ("Load preset");

    addAndMakeVisible (loadPresetButton);
    addAndMakeVisible (pageNumberList);
    addChildComponent (controlDetail);
    addAndMakeVisible (grid);

    // However Save or Remove is pressed, the grid shows the result.
    controlDetail.addChangeListener (&grid);
}

// The grid is destroyed before controlDetail, so it is unregistered first to leave no dangling
// listener.
PresetView::~PresetView() { controlDetail.removeChangeListener (&grid); }

void PresetView::reload()
{
    JUCE_ASSERT_MESSAGE_THREAD
    controlDetail.setVisible (false);
    grid.reload (currentPageNumber);
    reloadPages();
}

void PresetView::setCurrentPageNumber (int newCurrentPageNumber)
{
    currentPageNumber = newCurrentPageNumber;
    // The async notification later runs the chooser's callback, which reloads the grid again,
    // unless this page was already selected.
    pageNumberList.setSelectedId (newCurrentPageNumber, juce::sendNotificationAsync);
    grid.reload (currentPageNumber);
}

juce::TextButton& PresetView::getLoadPresetButton() { return loadPresetButton; }

void PresetView::reloadPages() { pageNumberList.set (model.getPages()); }

void PresetView::openEditor (int pageNumber, int slot)
{
    auto& record = model.getControl (pageNumber, slot);

    // A tile left over from a preset that has since been replaced: show the
    // document as it is instead of editing a record that is gone.
    if (! model.contains (&record))
    {
        grid.reload (currentPageNumber);
        return;
    }

    controlDetail.setModel (record);
    controlDetail.setVisible (true);
    controlDetail.toFront (true);
}

void PresetView::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PresetView::resized()
{
    auto area = getLocalBounds();

    auto header = area.removeFromTop (40);
    pageNumberList.setBounds (header.removeFromRight (header.getWidth() / 4).reduced (7));

    auto footer = area.removeFromBottom (40);
    loadPresetButton.setBounds (footer.removeFromRight (120).reduced (8));

    grid.setBounds (area);
    controlDetail.setBounds (getLocalBounds());
}
