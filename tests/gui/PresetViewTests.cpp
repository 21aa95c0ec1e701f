/*
 * Drives a PresetView inside a test window with a simulated mouse, and checks that importing and
 * reloading a preset rebuilds the page chooser and the grid. It also checks that page selections
 * reach onPageChange, and that the control editor saves, cancels and removes controls. The fixture
 * loads a two-page document, sizes the view, records reported pages, then builds the window and
 * mouse driver and caches the grid and page list children. Many gestures post their work, so tests
 * call settle() before checking what a gesture did.
 */
#include "views/PresetView.h"

#include "support/Children.h"
#include "support/Fixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

namespace
{
class PresetViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view holds a reference to preset, so the fixture document must be in place before
        // any test reloads the view; a failed import stops SetUp here.
        ASSERT_TRUE (preset.importJson (loadFixture ("preset/two-pages.json")));
        view.setSize (800, 600);
        // Installed before the window exists so that the first page reported after a reload is
        // recorded; the values are zero-based page numbers, as the tests' expectations show.
        view.onPageChange = [this] (int page) { pageChanges.add (page); };
        window = std::make_unique<TestWindow> (view);
        mouse = std::make_unique<MouseDriver> (view);
        // Cached once and used after later reloads, so the tests rely on the view keeping the same
        // grid and page list objects.
        grid = childOf<PresetGrid> (view);
        pages = childOf<PresetPageSelectionList> (view);
    }

    void TearDown() override
    {
        // Released in reverse order of construction: the mouse driver, made after the window, goes
        // first.
        mouse.reset();
        window.reset();
    }

    // A preset arrived: the main component imports it and reloads the view.
    void importAndReload (const juce::String& json)
    {
        ASSERT_TRUE (preset.importJson (json));
        view.reload();
    }

    // Whatever the last gesture posted has run.
    void settle() { ASSERT_TRUE (MessageLoop::runPosted()); }

    // Scans the grid's current children for the Control on that slot; null means the slot shows no
    // tile, which tests check after Remove or a failed import.
    Control* tileAt (int slot)
    {
        for (auto* child : grid->getChildren())
            if (auto* tile = dynamic_cast<Control*> (child))
                if (tile->getSlot() == slot)
                    return tile;
        return nullptr;
    }

    juce::String tileName (int slot)
    {
        auto* tile = tileAt (slot);
        // "-" marks a missing tile so tests can compare names directly, e.g. tileName (2) == "-"
        // after Remove.
        return tile != nullptr ? tile->getLabel() : juce::String ("-");
    }

    // Caption of the first Slot in the grid, e.g. "1-01" on page 0 and "2-01" on page 1, which
    // tells which page the grid was built for.
    juce::String firstCaption()
    {
        for (auto* child : grid->getChildren())
            if (auto* cell = dynamic_cast<Slot*> (child))
                return cell->getProgramInfo();
        // Empty when the grid holds no Slot at all.
        return {};
    }

    // The editor's widgets are looked up inside view.controlDetail; buttons are told apart by
    // their text.
    TextInput& nameField() { return *childOf<TextInput> (view.controlDetail); }
    ColourPicker& picker() { return *childOf<ColourPicker> (view.controlDetail); }
    ActionButton& button (const juce::String& text) { return *childOf<ActionButton> (view.controlDetail, text); }

    void openEditorOn (int slot)
    {
        // Precondition: the slot must hold a tile on the shown page, since the pointer is
        // dereferenced unchecked.
        mouse->click (*tileAt (slot));
        // The editor opens only once the posted work has run, hence settle before checking
        // visibility.
        settle();
        ASSERT_TRUE (view.controlDetail.isVisible());
    }

    void typeName (const juce::String& name)
    {
        mouse->click (nameField());
        ASSERT_NE (nameField().getCurrentTextEditor(), nullptr);
        // Writes into the inline editor that the click opened; hideEditor (false) then ends
        // editing while keeping the typed text.
        nameField().getCurrentTextEditor()->setText (name);
        nameField().hideEditor (false);
    }

    // Declared before view because view is built from it and members initialise in declaration
    // order.
    Model::Preset preset;
    PresetView view{ preset };
    PresetGrid* grid = nullptr;
    PresetPageSelectionList* pages = nullptr;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    juce::Array<int> pageChanges;
};
} // namespace

TEST_F (PresetViewTest, LaysOutChooserGridButtonAndAHiddenEditor)
{
    ASSERT_NE (grid, nullptr);
    ASSERT_NE (pages, nullptr);

    EXPECT_EQ (pages->getBounds(), juce::Rectangle<int> (607, 7, 186, 26));
    EXPECT_EQ (view.getLoadPresetButton().getBounds(), juce::Rectangle<int> (688, 568, 104, 24));
    EXPECT_EQ (view.getLoadPresetButton().getButtonText(), "Load preset");
    EXPECT_EQ (grid->getBounds(), juce::Rectangle<int> (0, 40, 800, 520));
    // The editor covers the whole view and starts hidden, and its Save button takes the exact
    // bounds of Load preset.
    EXPECT_EQ (view.controlDetail.getBounds(), view.getLocalBounds());
    EXPECT_FALSE (view.controlDetail.isVisible());
    EXPECT_TRUE (pages->getName().isEmpty());

    // The editor's fields and buttons.
    EXPECT_EQ (nameField().getBounds(), juce::Rectangle<int> (8, 8, 184, 55));
    EXPECT_EQ (picker().getBounds(), juce::Rectangle<int> (8, 63, 184, 55));
    EXPECT_EQ (button ("Save").getBounds(), juce::Rectangle<int> (688, 568, 104, 24));
    EXPECT_EQ (button ("Cancel").getBounds(), juce::Rectangle<int> (568, 568, 104, 24));
    EXPECT_EQ (button ("Remove").getBounds(), juce::Rectangle<int> (8, 568, 104, 24));
}

TEST_F (PresetViewTest, ANewPresetFillsTheChooserAndOpensOnItsFirstPage)
{
    // Page ids are one-based into twelve items: id 1 names item 0, and the later of the two id 3
    // entries names item 2; ids 0 and 13 name none of the checked items, and unnamed items read
    // "Page n".
    importAndReload (R"({ "pages": [ { "id": 1, "name": "Synth" }, { "id": 3, "name": "Effects" },
                                     { "id": 13, "name": "Beyond" }, { "id": 0, "name": "Before" },
                                     { "id": 3, "name": "Later" } ] })");
    settle();

    ASSERT_EQ (pages->getNumItems(), 12);
    EXPECT_EQ (pages->getItemText (0), "Synth");
    EXPECT_EQ (pages->getItemText (1), "Page 2");
    EXPECT_EQ (pages->getItemText (2), "Later");
    EXPECT_EQ (pages->getItemText (3), "Page 4");
    EXPECT_EQ (pages->getItemText (11), "Page 12");
    EXPECT_EQ (pages->getItemId (11), 12);
    // No item is selected, yet page 0 is reported once the reload's posted work runs.
    EXPECT_EQ (pages->getSelectedId(), 0);
    EXPECT_EQ (pageChanges, juce::Array<int> (0));

    // An empty document brings back the default names, so no earlier name survives.
    importAndReload ("{}");
    settle();
    EXPECT_EQ (pages->getItemText (0), "Page 1");
    EXPECT_EQ (pages->getItemText (2), "Page 3");
}

TEST_F (PresetViewTest, AnImportRebuildsTheShownPageThenTheFirstPage)
{
    view.reload();
    settle();
    pages->setSelectedId (4, juce::sendNotificationAsync);
    settle();
    ASSERT_EQ (firstCaption(), "5-01");
    pageChanges.clear();

    // Right away the reload rebuilds the page that was shown; only after the posted work runs does
    // it move to page 0 and report it.
    importAndReload (loadFixture ("preset/two-pages.json"));

    // At once the page shown before, built from the new document.
    EXPECT_EQ (firstCaption(), "5-01");
    // Slot 0 of that page holds no control in the new document, so no tile is shown there.
    EXPECT_EQ (tileName (0), "-");
    EXPECT_TRUE (pageChanges.isEmpty());

    settle();
    EXPECT_EQ (firstCaption(), "1-01");
    EXPECT_EQ (tileName (0), "Cutoff");
    EXPECT_EQ (view.getCurrentPageNumber(), 0);
    EXPECT_EQ (pageChanges, juce::Array<int> (0));
}

TEST_F (PresetViewTest, PickingAPageShowsItAndPickingItAgainDoesNothing)
{
    view.reload();
    settle();
    pageChanges.clear();

    // The base ComboBox call takes the raw one-based item id, so id 2 is page number 1; with async
    // notification nothing is reported yet.
    pages->juce::ComboBox::setSelectedId (2, juce::sendNotificationAsync);
    EXPECT_TRUE (pageChanges.isEmpty());
    settle();
    EXPECT_EQ (pageChanges, juce::Array<int> (1));
    EXPECT_EQ (view.getCurrentPageNumber(), 1);
    EXPECT_EQ (tileName (0), "Volume");
    EXPECT_EQ (firstCaption(), "2-01");

    auto* shown = tileAt (0);
    // Picking the shown page again reports nothing and keeps the very same tile object, so the
    // grid is not rebuilt.
    pages->juce::ComboBox::setSelectedId (2, juce::sendNotificationAsync);
    settle();
    EXPECT_EQ (pageChanges, juce::Array<int> (1));
    EXPECT_EQ (tileAt (0), shown);

    // The grid changes at once, but the page is reported only once the posted work runs.
    view.setCurrentPageNumber (0);
    EXPECT_EQ (tileName (0), "Cutoff");
    settle();
    EXPECT_EQ (pageChanges, juce::Array<int> (1, 0));
}

TEST_F (PresetViewTest, ASelectionOfNoPageIsNotPassedOn)
{
    view.reload();
    settle();
    view.setCurrentPageNumber (1);
    settle();
    const juce::Array<int> reported{ 0, 1 };
    ASSERT_EQ (pageChanges, reported);

    // Neither 12 nor -1 names a page here: the list ends with -1 selected, nothing is reported and
    // page 1 stays shown.
    for (const int page : { 12, -1 })
    {
        SCOPED_TRACE (page);
        pages->setSelectedId (page, juce::sendNotificationAsync);
        settle();

        EXPECT_EQ (pages->getSelectedId(), -1);
        EXPECT_EQ (pageChanges, reported);
        EXPECT_EQ (view.getCurrentPageNumber(), 1);
        EXPECT_EQ (tileName (0), "Volume");
    }
}

TEST_F (PresetViewTest, AClickOnATileOpensTheEditorOnThatControl)
{
    view.reload();
    settle();

    // Slot 2, the third tile, written as 3 - 1 since slots count from zero.
    openEditorOn (3 - 1);
    EXPECT_EQ (nameField().getText(), "Trigger");
    EXPECT_EQ (picker().getColour(), "529DEC");
    EXPECT_TRUE (view.controlDetail.isVisible());
    // The editor is the last child, so it is drawn over the grid.
    EXPECT_EQ (view.getChildren().getLast(), &view.controlDetail);
}

TEST_F (PresetViewTest, CancelLeavesTheControlAsItWas)
{
    view.reload();
    settle();
    openEditorOn (0);
    auto* tile = tileAt (0);

    typeName ("Renamed");
    // A click on a picker child changes the chosen colour before Cancel.
    mouse->click (*picker().getChildComponent (3));
    mouse->click (button ("Cancel"));
    settle();

    EXPECT_FALSE (view.controlDetail.isVisible());
    // Cancel keeps the same tile object, so the grid was not rebuilt and the document keeps its
    // values.
    EXPECT_EQ (tileAt (0), tile);
    EXPECT_EQ (tileName (0), "Cutoff");
    EXPECT_EQ (preset.getControl (0, 0).name, "Cutoff");
    EXPECT_EQ (preset.getControl (0, 0).colour, "F45C51");
}

TEST_F (PresetViewTest, SaveWritesTheNameAndColourAndTheTileShowsThem)
{
    view.reload();
    settle();
    openEditorOn (0);

    typeName ("Brightness");
    mouse->click (*picker().getChildComponent (4));
    // Editing writes nothing to the document until Save.
    EXPECT_EQ (preset.getControl (0, 0).name, "Cutoff");

    mouse->click (button ("Save"));
    settle();

    EXPECT_FALSE (view.controlDetail.isVisible());
    EXPECT_EQ (preset.getControl (0, 0).name, "Brightness");
    EXPECT_EQ (preset.getControl (0, 0).colour, "03A598");
    EXPECT_TRUE (preset.getControl (0, 0).isUsed);
    EXPECT_EQ (tileName (0), "Brightness");
    // The stored colour 03A598 is drawn with alpha 0x77, giving 0x7703A598.
    EXPECT_EQ (tileAt (0)->getColour().getARGB(), 0x7703A598u);
    // The editor remembers its last action and the page and slot it was applied to.
    EXPECT_EQ (view.controlDetail.getLastAction(), "Save");
    EXPECT_EQ (view.controlDetail.getLastPageNumber(), 0);
    EXPECT_EQ (view.controlDetail.getLastSlot(), 0);
}

TEST_F (PresetViewTest, SaveAndRemoveRebuildTheGridHoweverTheButtonIsPressed)
{
    view.reload();
    settle();

    openEditorOn (1);
    typeName ("Shape");
    // triggerClick bypasses the mouse path, yet the grid is rebuilt just the same.
    button ("Save").triggerClick();
    settle();
    EXPECT_EQ (tileName (1), "Shape");

    openEditorOn (2);
    button ("Remove").triggerClick();
    settle();
    EXPECT_EQ (tileName (2), "-");
    EXPECT_FALSE (view.controlDetail.isVisible());
}

TEST_F (PresetViewTest, RemoveEmptiesTheCellButKeepsTheRecord)
{
    view.reload();
    settle();
    openEditorOn (7);

    mouse->click (button ("Remove"));
    settle();

    EXPECT_EQ (tileName (7), "-");
    // Record 4 of the fixture's list sits on slot 7; Remove clears its use flag, name and colour
    // but keeps it in the list on its slot.
    const auto& record = preset.getAllControls()[4];
    EXPECT_EQ (record.slot, 7);
    EXPECT_FALSE (record.isUsed);
    EXPECT_TRUE (record.name.isEmpty());
    EXPECT_TRUE (record.colour.isEmpty());
    EXPECT_EQ (view.controlDetail.getLastAction(), "Remove");
    EXPECT_EQ (view.controlDetail.getLastSlot(), 7);
}

TEST_F (PresetViewTest, AnImportClosesTheEditor)
{
    view.reload();
    settle();
    openEditorOn (0);

    // Import plus reload hides the editor with no settle needed.
    importAndReload (loadFixture ("preset/two-pages.json"));
    EXPECT_FALSE (view.controlDetail.isVisible());
}

TEST_F (PresetViewTest, AnEditorLeftOpenByAFailedImportWritesNothing)
{
    view.reload();
    settle();
    openEditorOn (0);
    typeName ("Ghost");

    // A failed import empties the document; the main component does not reload the view.
    EXPECT_FALSE (preset.importJson ("not a preset"));
    ASSERT_TRUE (view.controlDetail.isVisible());

    mouse->click (button ("Save"));
    settle();

    // Save against the emptied document hides the editor, adds no record and sets no last action.
    EXPECT_FALSE (view.controlDetail.isVisible());
    EXPECT_TRUE (preset.getAllControls().isEmpty());
    EXPECT_TRUE (preset.getControl (0, 0).name.isEmpty());
    EXPECT_TRUE (view.controlDetail.getLastAction().isEmpty());

    // After a good import and reload the editor works again, as Remove clears the use flag.
    importAndReload (loadFixture ("preset/two-pages.json"));
    settle();
    openEditorOn (0);
    mouse->click (button ("Remove"));
    settle();
    EXPECT_FALSE (preset.getControl (0, 0).isUsed);
}

TEST_F (PresetViewTest, AStaleTileOpensNoEditorAndTheGridCatchesUp)
{
    view.reload();
    settle();
    ASSERT_FALSE (preset.importJson ("not a preset"));

    // The tile belongs to the document from before the failed import; clicking it opens nothing,
    // and after settle the grid holds no tiles.
    mouse->click (*tileAt (2));
    settle();

    EXPECT_FALSE (view.controlDetail.isVisible());
    EXPECT_EQ (tileAt (2), nullptr);
    EXPECT_EQ (tileAt (0), nullptr);
}

TEST_F (PresetViewTest, TheEmptyRecordOfAFailedLookupIsNeverWritten)
{
    // The JSON of slot 3, page 3 from a fresh empty preset is the baseline every check compares
    // against.
    const auto emptyRecord = Model::Preset().exportControlJson (3, 3);
    // A standalone editor bound to the fixture preset, outside any view.
    ControlDetail editor (preset);
    editor.setSize (800, 600);
    // Counts change messages; Save or Remove on an empty record must send none.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } changeMessages;
    editor.addChangeListener (&changeMessages);

    // Before and after a failed import: a cell without a control, then every cell.
    for (const bool emptied : { false, true })
    {
        SCOPED_TRACE (emptied ? "empty document" : "cell without a control");

        if (emptied)
        {
            ASSERT_FALSE (preset.importJson ("not a preset"));
        }

        for (const auto& text : { ControlDetail::saveButtonText, ControlDetail::removeButtonText })
        {
            // Slot 3 on page 3 has no control in the fixture, so the lookup yields the empty
            // record that neither button may write.
            editor.setModel (preset.getControl (3, 3));
            editor.setVisible (true);
            auto* name = childOf<TextInput> (editor);
            name->setText ("Ghost", juce::sendNotificationSync);
            childOf<ActionButton> (editor, text)->triggerClick();
            settle();

            EXPECT_FALSE (editor.isVisible());
            EXPECT_EQ (preset.exportControlJson (3, 3), emptyRecord);
            EXPECT_FALSE (preset.getControl (3, 3).isUsed);

            // Once the document is empty, every lookup finds the empty record.
            if (emptied)
            {
                EXPECT_EQ (preset.exportControlJson (0, 0), Model::Preset().exportControlJson (0, 0));
            }
        }
    }

    EXPECT_EQ (changeMessages.count, 0);
    EXPECT_TRUE (editor.getLastAction().isEmpty());
    editor.removeChangeListener (&changeMessages);
}

TEST_F (PresetViewTest, ANameStillBeingTypedIsSavedByTheFirstClickOnSave)
{
    view.reload();
    settle();
    openEditorOn (0);

    mouse->click (nameField());
    ASSERT_NE (nameField().getCurrentTextEditor(), nullptr);
    // The text is still in the inline editor and not yet committed when Save is clicked.
    nameField().getCurrentTextEditor()->setText ("Typed");

    mouse->click (button ("Save"));
    settle();

    // The first click on Save commits the typed text and saves it in one go.
    EXPECT_EQ (preset.getControl (0, 0).name, "Typed");
    EXPECT_FALSE (view.controlDetail.isVisible());
    EXPECT_EQ (tileName (0), "Typed");
}
