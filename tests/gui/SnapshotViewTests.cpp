/*
 * Drives a SnapshotView built on the two-bank fixture with the mouse and the message loop, and
 * checks what it shows and what it reports. ViewWindow imports the fixture into a Model::Snapshot,
 * records every onBankChange, onSnapshotMove, onSnapshotSave and onSnapshotRemove call in order,
 * and reaches the chooser, grid, editor and its fields by child type and position. The view fills
 * its grid and sends some reports only when posted messages run. Tests therefore run the loop
 * after building a view, clicking a tile or pressing an editor button, and only then check the
 * results.
 */
#include "views/SnapshotView.h"

#include "support/Children.h"
#include "support/ComponentImage.h"
#include "support/Fixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/StderrCapture.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// The view on the two-bank fixture, in a window, with every report it makes
// written down.
struct ViewWindow
{
    // Imports the fixture and installs the four recorders, then sizes the content and hands it the
    // view before the window and mouse driver wrap it, so both see a laid-out component.
    ViewWindow()
    {
        EXPECT_TRUE (document.importJson (loadFixture ("snapshots_two_banks.json")));
        // Each callback only appends its arguments, so tests compare the whole recorded sequence,
        // order included, with what they expect.
        view.onBankChange = [this] (int bankNumber) { bankChanges.add (bankNumber); };
        view.onSnapshotMove = [this] (int sourceBank, int sourceSlot, int destBank, int destSlot) {
            moves.add ({ sourceBank, sourceSlot, destBank, destSlot });
        };
        view.onSnapshotSave = [this] (int bankNumber, int slot) { saves.add ({ bankNumber, slot }); };
        view.onSnapshotRemove = [this] (int bankNumber, int slot) { removals.add ({ bankNumber, slot }); };

        // Sizing the content first lets the view take the full 900 by 600 as its local bounds.
        content.setSize (900, 600);
        content.addAndMakeVisible (view);
        view.setBounds (content.getLocalBounds());
        window.emplace (content);
        driver.emplace (content);
    }

    // Each accessor takes the first child of that type; nameField depends on the name field being
    // the editor's second TextInput, after the program info field.
    SnapshotBankSelectionList& chooser() { return *childrenOf<SnapshotBankSelectionList> (view)[0]; }
    SnapshotGrid& grid() { return *childrenOf<SnapshotGrid> (view)[0]; }
    SnapshotDetail& editor() { return *childrenOf<SnapshotDetail> (view)[0]; }
    TextInput& programInfoField() { return *childrenOf<TextInput> (editor())[0]; }
    TextInput& nameField() { return *childrenOf<TextInput> (editor())[1]; }
    ColourPicker& picker() { return *childrenOf<ColourPicker> (editor())[0]; }

    // Keeps the last editor child whose component name matches, so a name used twice resolves to
    // the later child.
    juce::Component& button (const juce::String& name)
    {
        juce::Component* found = nullptr;

        for (auto* child : editor().getChildren())
            if (child->getName() == name)
                found = child;

        jassert (found != nullptr);
        return *found;
    }

    // Linear search of the grid's tiles by slot; it returns null when no tile shows that slot,
    // which the removal and stale-tile tests rely on.
    Snapshot* tileOn (int slot)
    {
        for (auto* tile : childrenOf<Snapshot> (grid()))
            if (tile->getSlot() == slot)
                return tile;

        return nullptr;
    }

    // One "programInfo label" string per tile in child order. Program info is the bank plus one, a
    // dash, and the slot plus one in two digits: slot 1 of bank 0 is "1-02 Verse", and slot 33 of
    // bank 1 is "2-34".
    juce::StringArray tileNames()
    {
        juce::StringArray names;

        for (auto* tile : childrenOf<Snapshot> (grid()))
            names.add (tile->getProgramInfo() + " " + tile->getLabel());

        return names;
    }

    // The click's effects are posted, so the loop must run before the editor is checked; a slot
    // with no tile would dereference null here.
    void openEditorOn (int slot)
    {
        mouse().click (*tileOn (slot));
        ASSERT_TRUE (MessageLoop::runPosted());
    }

    // Declared before view, so the view is constructed with a built document and destroyed before
    // it.
    Model::Snapshot document;
    juce::Component content;
    SnapshotView view{ document };
    // Optional so they can be created in the constructor body once content is ready; being
    // declared after content and view, they are destroyed first.
    std::optional<TestWindow> window;
    std::optional<MouseDriver> driver;
    MouseDriver& mouse() { return *driver; }
    // Bank numbers, moves as {sourceBank, sourceSlot, destBank, destSlot}, and saves and removals
    // as {bank, slot}.
    juce::Array<int> bankChanges;
    juce::Array<std::array<int, 4>> moves;
    juce::Array<std::array<int, 2>> saves;
    juce::Array<std::array<int, 2>> removals;
};
} // namespace

// Without a window, the grid stays empty until the loop turns once. That turn shows the first
// bank's seven tiles and reports bank 0 a single time, and running longer adds no second report.
// The chooser lists twelve banks whose item ids are the bank number plus one, so item 11 has id 12
// and text "Bank 12".
TEST (SnapshotView, TheChooserReportsBankZeroOnceOnTheFirstTurnOfTheMessageLoop)
{
    Model::Snapshot document;
    ASSERT_TRUE (document.importJson (loadFixture ("snapshots_two_banks.json")));
    SnapshotView view (document);
    view.setBounds (0, 0, 900, 600);
    juce::Array<int> bankChanges;
    view.onBankChange = [&] (int bankNumber) { bankChanges.add (bankNumber); };

    const auto tileCount = [&view]
    {
        auto& grid = *childrenOf<SnapshotGrid> (view)[0];
        return childrenOf<Snapshot> (grid).size();
    };
    // The grid is not filled during construction.
    EXPECT_EQ (tileCount(), 0);

    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (bankChanges, juce::Array<int>{ 0 });
    EXPECT_EQ (tileCount(), 7);

    // Runs the loop longer, to show that the first report is not repeated.
    MessageLoop::run (50);
    EXPECT_EQ (bankChanges, juce::Array<int>{ 0 });

    // No loop call is made here, yet the windowed view has already reported bank 0 once it is
    // built.
    ViewWindow window;
    EXPECT_EQ (window.bankChanges, juce::Array<int>{ 0 });
    EXPECT_EQ (window.chooser().getText(), "Bank 1");
    EXPECT_EQ (window.chooser().getNumItems(), 12);
    EXPECT_EQ (window.chooser().getItemText (11), "Bank 12");
    EXPECT_EQ (window.chooser().getItemId (11), 12);
    EXPECT_EQ (window.grid().getCurrentBankNumber(), 0);
    EXPECT_TRUE (window.tileNames().contains ("1-02 Verse"));
}

// setCurrentBankNumber redraws the grid at once, but the chooser's report of the new bank comes
// only on the next turn. Choosing the same bank again reports nothing. A pick on the chooser
// itself moves the grid and the view with it.
TEST (SnapshotView, SettingTheBankShowsItAtOnceAndTheChooserEchoesOnlyAChange)
{
    ViewWindow window;
    ASSERT_TRUE (MessageLoop::runPosted());

    window.view.setCurrentBankNumber (1);
    EXPECT_EQ (window.grid().getCurrentBankNumber(), 1);
    EXPECT_EQ (window.tileNames(), juce::StringArray ("2-04 Lead", "2-34 Pads"));
    EXPECT_EQ (window.bankChanges, juce::Array<int>{ 0 });

    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (window.bankChanges, juce::Array<int> ({ 0, 1 }));
    EXPECT_EQ (window.chooser().getText(), "Bank 2");

    window.view.setCurrentBankNumber (1);
    MessageLoop::run (50);
    EXPECT_EQ (window.bankChanges, juce::Array<int> ({ 0, 1 }));

    // The user's own choice.
    window.chooser().juce::ComboBox::setSelectedId (5, juce::sendNotificationAsync);
    // Called through juce::ComboBox, setSelectedId takes an item id, as a user's pick does, so id
    // 5 is reported and shown as bank 4.
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (window.bankChanges, juce::Array<int> ({ 0, 1, 4 }));
    EXPECT_EQ (window.grid().getCurrentBankNumber(), 4);
    EXPECT_EQ (window.view.getCurrentBankNumber(), 4);
}

// Bank numbers outside 0 to 11 are ignored. The view, grid and chooser all stay on bank 1, and
// nothing is reported. The standalone chooser's own setSelectedId takes a bank number: 12 leaves
// its selection at -1 and is not reported, while 3 is reported as 3, after the 0 from its first
// turn.
TEST (SnapshotView, ABankOutsideTheControllersTwelveIsIgnoredAndNeverReportedAsNoBank)
{
    ViewWindow window;
    ASSERT_TRUE (MessageLoop::runPosted());
    window.view.setCurrentBankNumber (1);
    ASSERT_TRUE (MessageLoop::runPosted());
    // Bank 0 from the first turn, then bank 1 from the change; every check in the loop expects
    // exactly these.
    const juce::Array<int> reported{ 0, 1 };
    ASSERT_EQ (window.bankChanges, reported);

    for (const int bankNumber : { 12, -1, 200, 255 })
    {
        SCOPED_TRACE (bankNumber);
        window.view.setCurrentBankNumber (bankNumber);
        // Gives any posted report time to arrive before the checks.
        MessageLoop::run (50);

        EXPECT_EQ (window.bankChanges, reported);
        EXPECT_EQ (window.view.getCurrentBankNumber(), 1);
        EXPECT_EQ (window.grid().getCurrentBankNumber(), 1);
        EXPECT_EQ (window.chooser().getSelectedId(), 1);
        EXPECT_EQ (window.tileNames(), juce::StringArray ("2-04 Lead", "2-34 Pads"));
    }

    // The chooser on its own: a selection of no bank is not passed on.
    SnapshotBankSelectionList chooser;
    juce::Array<int> chosen;
    chooser.onBankChange = [&] (int bankNumber) { chosen.add (bankNumber); };
    ASSERT_TRUE (MessageLoop::runPosted());
    chooser.setSelectedId (12, juce::sendNotificationAsync);
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (chooser.getSelectedId(), -1);
    chooser.setSelectedId (3, juce::sendNotificationAsync);
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (chosen, juce::Array<int> ({ 0, 3 }));
}

// A click on slot 1 opens the editor over the whole view, filled from the record: program info
// "1-02", name "Verse" and colour F45C51. Cancel hides it, leaves the exported document exactly as
// before and triggers no save, removal or move report.
TEST (SnapshotView, AClickOpensTheEditorOnTheSnapshotAndCancelChangesNothing)
{
    ViewWindow window;
    ASSERT_TRUE (MessageLoop::runPosted());
    // Exported before the editor opens, so the whole document can be compared after Cancel.
    const auto before = window.document.exportJson();

    window.openEditorOn (1);
    ASSERT_TRUE (window.editor().isVisible());
    EXPECT_EQ (window.editor().getBounds(), window.view.getLocalBounds());
    EXPECT_EQ (window.programInfoField().getText(), "1-02");
    EXPECT_EQ (window.nameField().getText(), "Verse");
    EXPECT_EQ (window.picker().getColour(), "F45C51");

    window.mouse().click (window.button ("Cancel"));
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_FALSE (window.editor().isVisible());
    EXPECT_EQ (window.document.exportJson(), before);
    EXPECT_TRUE (window.saves.isEmpty());
    EXPECT_TRUE (window.removals.isEmpty());
    EXPECT_TRUE (window.moves.isEmpty());
}

// A name containing quotes, committed with Return, and the Green swatch are saved. Both are
// written into the document before onSnapshotSave runs, because the replaced callback exports the
// record at the moment of the report. The tile then shows the new name and the saved colour.
TEST (SnapshotView, SaveWritesTheNewNameAndColourBeforeReportingAndTheTileFollows)
{
    ViewWindow window;
    ASSERT_TRUE (MessageLoop::runPosted());
    window.openEditorOn (1);

    window.mouse().click (window.nameField());
    ASSERT_TRUE (MessageLoop::runPosted());
    auto* textEditor = window.nameField().getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    // The quotes check that the name is escaped in the record's JSON export.
    textEditor->setText ("Verse \"two\"");
    textEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (MessageLoop::runPosted());

    for (auto* swatch : window.picker().getChildren())
        if (swatch->getName() == "Green")
            window.mouse().click (*swatch);

    juce::String savedJson;
    // Replaces the recorder so it also exports the record at the moment of the report.
    window.view.onSnapshotSave = [&] (int bankNumber, int slot)
    {
        window.saves.add ({ bankNumber, slot });
        savedJson = window.document.exportRecordJson (bankNumber, slot);
    };

    window.mouse().click (window.button ("Save"));
    ASSERT_TRUE (MessageLoop::runPosted());

    ASSERT_EQ (window.saves.size(), 1);
    EXPECT_EQ (window.saves[0], (std::array<int, 2>{ 0, 1 }));
    // The record export uses CRLF line ends and two-space indents, with keys in the order slot,
    // name, bankNumber, color.
    EXPECT_EQ (savedJson,
               "{\r\n  \"slot\": 1,\r\n  \"name\": \"Verse \\\"two\\\"\",\r\n  \"bankNumber\": 0,\r\n"
               "  \"color\": \"03A598\"\r\n}");
    EXPECT_FALSE (window.editor().isVisible());
    ASSERT_NE (window.tileOn (1), nullptr);
    EXPECT_EQ (window.tileOn (1)->getLabel(), "Verse \"two\"");
    // In juce ARGB form the low three bytes are the saved colour 03A598 and the top byte, 0x77, is
    // the alpha the tile draws it with.
    EXPECT_EQ (window.tileOn (1)->getColour().getARGB(), 0x7703A598u);
    EXPECT_TRUE (window.document.get (0, 1).isUsed);
}

// Each pass builds a fresh window, types "Typed" without pressing Return, and presses Save once.
// In both passes the name is saved and reported once, the editor closes and the tile shows it.
TEST (SnapshotView, ANameStillBeingTypedIsSavedByTheFirstPressOfSave)
{
    // Clicked, Save takes the keyboard focus from the name field; pressed
    // otherwise, it does not.
    for (const bool byMouse : { true, false })
    {
        SCOPED_TRACE (byMouse ? "clicked" : "pressed without the focus");
        ViewWindow window;
        MessageLoop::run (50);
        window.openEditorOn (1);

        window.mouse().click (window.nameField());
        MessageLoop::run (20);
        auto* textEditor = window.nameField().getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        // With no Return pressed, the new text exists only in the open text editor.
        textEditor->setText ("Typed");

        if (byMouse)
            window.mouse().click (window.button ("Save"));
        else
            dynamic_cast<juce::Button&> (window.button ("Save")).triggerClick();

        MessageLoop::run (20);

        ASSERT_EQ (window.saves.size(), 1);
        EXPECT_EQ (window.saves[0], (std::array<int, 2>{ 0, 1 }));
        EXPECT_EQ (window.document.get (0, 1).name, "Typed");
        EXPECT_FALSE (window.editor().isVisible());
        ASSERT_NE (window.tileOn (1), nullptr);
        EXPECT_EQ (window.tileOn (1)->getLabel(), "Typed");
    }
}

// Two colours that no swatch shows are tried: slot 20's own and slot 2's, set straight on the
// record in lower case and reloaded. With either, no swatch is toggled on, and Save leaves the
// record's colour string exactly as it was. Both saves are still reported.
TEST (SnapshotView, SaveKeepsAColourThatNoSwatchShows)
{
    ViewWindow window;
    ASSERT_TRUE (MessageLoop::runPosted());
    window.document.get (0, 2).colour = "f49500";
    // reload makes the view pick up a change written straight into the document.
    window.view.reload();

    for (const int slot : { 20, 2 })
    {
        SCOPED_TRACE (slot);
        // Read before the editor opens, so it can be compared after Save.
        const auto colour = window.document.get (0, slot).colour;
        window.openEditorOn (slot);

        for (auto* swatch : window.picker().getChildren())
            EXPECT_FALSE (dynamic_cast<juce::Button*> (swatch)->getToggleState()) << swatch->getName();

        window.mouse().click (window.button ("Save"));
        ASSERT_TRUE (MessageLoop::runPosted());
        EXPECT_EQ (window.document.get (0, slot).colour, colour);
    }

    EXPECT_EQ (window.saves.size(), 2);
}

// Remove on slot 7 writes "Remove 1" then "Remove 2" to stderr and reports {0, 7} once. It empties
// the record in place: the record stays in the document with isUsed false and an empty name and
// colour, and its "1-08 Bridge" tile leaves the grid.
TEST (SnapshotView, RemoveEmptiesTheRecordReportsItAndTheTileGoes)
{
    ViewWindow window;
    window.openEditorOn (7);

    // Captures stderr from here on; only lines starting with "Remove" are compared, so other
    // output does not matter.
    StderrCapture capture;
    window.mouse().click (window.button ("Remove"));
    ASSERT_TRUE (MessageLoop::runPosted());

    juce::StringArray traces;
    for (const auto& line : capture.lines())
        if (line.startsWith ("Remove"))
            traces.add (line);
    EXPECT_EQ (traces, juce::StringArray ("Remove 1", "Remove 2"));
    ASSERT_EQ (window.removals.size(), 1);
    EXPECT_EQ (window.removals[0], (std::array<int, 2>{ 0, 7 }));

    const auto& record = window.document.get (0, 7);
    // Checks that the emptied record is still held by the document rather than erased.
    EXPECT_TRUE (window.document.contains (record));
    EXPECT_FALSE (record.isUsed);
    EXPECT_EQ (record.name, "");
    EXPECT_EQ (record.colour, "");
    EXPECT_FALSE (window.editor().isVisible());
    EXPECT_EQ (window.tileOn (7), nullptr);
    EXPECT_FALSE (window.tileNames().contains ("1-08 Bridge"));
}

// A SnapshotDetail with no onSnapshotRemove set still empties record (1, 3) and hides itself on
// Remove. Only the "Remove 1" trace is written, not "Remove 2".
TEST (SnapshotEditor, RemoveWithoutAListenerStillEmptiesTheRecord)
{
    Model::Snapshot document;
    ASSERT_TRUE (document.importJson (loadFixture ("snapshots_two_banks.json")));
    SnapshotDetail editor (document);
    editor.setVisible (true);
    editor.setModel (document.get (1, 3));

    StderrCapture capture;
    // Finds the Remove button by the editor's own removeButtonText and clicks it, with no window
    // or mouse involved.
    for (auto* child : editor.getChildren())
        if (child->getName() == SnapshotDetail::removeButtonText)
            dynamic_cast<juce::Button*> (child)->triggerClick();
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_TRUE (capture.lines().contains ("Remove 1"));
    EXPECT_FALSE (capture.lines().contains ("Remove 2"));
    EXPECT_FALSE (document.get (1, 3).isUsed);
    EXPECT_EQ (document.get (1, 3).name, "");
    EXPECT_FALSE (editor.isVisible());
}

// After a failed import while the editor is open, Save reports nothing and only hides the editor.
// A click on a tile from the old list opens nothing, and the grid drops that tile. A standalone
// editor given the record that get (3, 3) returns ignores every button it has: nothing is
// reported, its name stays "Held", and no Remove trace is written.
TEST (SnapshotView, AnEditorWhoseRecordIsGoneChangesAndReportsNothing)
{
    ViewWindow window;
    ASSERT_TRUE (MessageLoop::runPosted());

    // The list is replaced by one that fails to import while the editor is open.
    window.openEditorOn (1);
    ASSERT_FALSE (window.document.importJson ("not JSON"));
    window.mouse().click (window.button ("Save"));
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_TRUE (window.saves.isEmpty());
    EXPECT_FALSE (window.editor().isVisible());

    // A stale tile opens no editor.
    window.mouse().click (*window.tileOn (2));
    // Gives any posted open a chance to run before the editor is checked.
    MessageLoop::run (20);
    EXPECT_FALSE (window.editor().isVisible());
    EXPECT_EQ (window.tileOn (2), nullptr);

    // The editor on its own, given the document's empty record.
    StderrCapture capture;
    SnapshotDetail editor (window.document);
    juce::Array<int> reports;
    editor.onSnapshotSave = [&] (int, int) { reports.add (1); };
    editor.onSnapshotRemove = [&] (int, int) { reports.add (2); };
    auto& missing = window.document.get (3, 3);
    // Set on the record directly, so the check below shows whether Save wrote the editor's name
    // over it.
    missing.name = "Held";
    editor.setModel (missing);

    // Clicks every button that is a direct child of the editor, Save and Remove among them.
    for (auto* child : editor.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->triggerClick();

    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_TRUE (reports.isEmpty());
    EXPECT_EQ (missing.name, "Held");
    EXPECT_FALSE (missing.isUsed);
    EXPECT_FALSE (capture.text().contains ("Remove"));
}

// In bank 2, dragging the slot-3 tile onto slot 33 reports one move, {1, 3, 1, 33}, exactly as
// dragged. The two tiles then trade program info: "2-04 Lead" becomes "2-34 Lead" and "2-34 Pads"
// becomes "2-04 Pads", in the same child order.
TEST (SnapshotView, ADropIsPassedOnUnchanged)
{
    ViewWindow window;
    ASSERT_TRUE (MessageLoop::runPosted());
    window.view.setCurrentBankNumber (1);
    ASSERT_TRUE (MessageLoop::runPosted());

    auto& grid = window.grid();
    // Tile centres from getBounds, used as points in the grid the mouse is driven in.
    const auto from = window.tileOn (3)->getBounds().getCentre();
    const auto to = window.tileOn (33)->getBounds().getCentre();
    window.mouse().press (grid, from);
    window.mouse().dragTo (grid, to);
    window.mouse().release (grid, to);

    ASSERT_EQ (window.moves.size(), 1);
    EXPECT_EQ (window.moves[0], (std::array<int, 4>{ 1, 3, 1, 33 }));
    EXPECT_EQ (window.tileNames(), juce::StringArray ("2-34 Lead", "2-04 Pads"));
}

// Renders the view to PNG files in the test output directory for bank 1, for bank 2 and for the
// editor on slot 35. For each tile shown, its colour blended over the window background must cover
// more than 1000 pixels. The second bank's picture must differ from the first and contain no pixel
// of the first bank's Verse colour.
TEST (SnapshotView, RendersTwoBanksAndTheEditorToPictures)
{
    ViewWindow window;
    ASSERT_TRUE (MessageLoop::runPosted());

    const auto outputDir = juce::File (QUORVEL_TEST_OUTPUT_DIR);
    ASSERT_TRUE (outputDir.createDirectory());

    const auto write = [&] (const char* name)
    {
        // Whole view at scale 1, children included; the written file must be over 1000 bytes.
        const auto image = window.view.createComponentSnapshot (window.view.getLocalBounds(), true, 1.0f);
        const auto file = outputDir.getChildFile (name);
        EXPECT_TRUE (ComponentImage::writePng (image, file));
        EXPECT_GT (file.getSize(), 1000);
        return image;
    };

    // Each tile of the bank shown fills most of itself with its colour over the
    // window's background.
    const auto background = window.view.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    const auto expectTilesColoursIn = [&] (const juce::Image& image, int numTiles)
    {
        const auto tiles = childrenOf<Snapshot> (window.grid());
        EXPECT_EQ (tiles.size(), numTiles);

        for (auto* tile : tiles)
        {
            SCOPED_TRACE (tile->getLabel());
            // overlaidWith blends the tile colour, alpha included, onto the background, giving the
            // colour expected where the tile is filled; the 1 is the tolerance.
            EXPECT_GT (ComponentImage::countNear (image, background.overlaidWith (tile->getColour()), 1), 1000);
        }
    };

    const auto firstBank = write ("snapshot-view-bank-1.png");
    expectTilesColoursIn (firstBank, 7);
    ASSERT_NE (window.tileOn (1), nullptr);
    // Kept so the second bank's picture can be searched for it.
    const auto verse = background.overlaidWith (window.tileOn (1)->getColour());

    window.view.setCurrentBankNumber (1);
    ASSERT_TRUE (MessageLoop::runPosted());
    const auto secondBank = write ("snapshot-view-bank-2.png");
    expectTilesColoursIn (secondBank, 2);
    EXPECT_FALSE (ComponentImage::same (firstBank, secondBank));
    // The first bank's red "Verse" is nowhere on the second.
    EXPECT_EQ (ComponentImage::countNear (secondBank, verse, 1), 0);

    window.view.setCurrentBankNumber (0);
    ASSERT_TRUE (MessageLoop::runPosted());
    // Back on bank 0, where slot 35 has a tile to click.
    window.openEditorOn (35);
    write ("snapshot-view-editor.png");
}
