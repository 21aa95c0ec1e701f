// The main window's content: the header following the device, the four pages,
// the documents it imports, and the user's requests it passes on.

#include "shell/FileChoice.h"
#include "shell/MainComponent.h"

#include "support/Children.h"
#include "support/ComponentImage.h"
#include "support/Fixtures.h"
#include "support/JucePrinters.h"
#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/StderrCapture.h"
#include "support/TestWindow.h"
#include "support/Traces.h"
#include "views/Control.h"
#include "views/Snapshot.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Writes down every request, one line each.
struct RecordingDelegate : MainComponent::Delegate
{
    // Each request becomes one line in calls, so a test can compare the whole sequence at once, in
    // order of arrival.
    void mainComponentDidRequestConnectionConfiguration() override { calls.add ("configure"); }
    void mainComponentDidRequestFirmwareUpdate (juce::File file) override
    {
        // Only the file name is written down, so the expected lines do not depend on the working
        // directory the chosen files live in.
        calls.add ("firmware " + file.getFileName());
    }
    void mainComponentDidRequestPresetUpload (juce::File file) override { calls.add ("preset " + file.getFileName()); }
    void mainComponentDidSwitchSnapshotBank (int bankNumber) override
    {
        calls.add ("bank " + juce::String (bankNumber));
    }
    void mainComponentDidSwapSnapshotSlots (int sourceBank, int sourceSlot, int destBank, int destSlot) override
    {
        // The four numbers keep the order of the arguments, source first: a move of bank 0 slot 1
        // onto bank 0 slot 5 reads "swap 0 1 0 5".
        calls.add ("swap " + juce::String (sourceBank) + " " + juce::String (sourceSlot) + " " + juce::String (destBank)
                   + " " + juce::String (destSlot));
    }
    void mainComponentDidSaveSnapshot (int bankNumber, int slot, juce::String record) override
    {
        // The record text goes to savedRecords rather than into the call line, so calls stays
        // short and the JSON is compared on its own.
        calls.add ("save " + juce::String (bankNumber) + " " + juce::String (slot));
        savedRecords.add (record);
    }
    void mainComponentDidDeleteSnapshot (int bankNumber, int slot) override
    {
        calls.add ("delete " + juce::String (bankNumber) + " " + juce::String (slot));
    }

    // Request lines in arrival order; settleAndForget clears it so that the bank report of the
    // first turn is not counted.
    juce::StringArray calls;
    juce::StringArray savedRecords;
};

// Answers the file choosers in the user's place and writes down what they asked.
struct Chooser
{
    // The answer is copied into the callback and handed back for every request; std::nullopt plays
    // a chooser the user cancelled. The callback captures this, so it relies on asked being built
    // before scope and outliving it, which the declaration order below gives.
    explicit Chooser (std::optional<juce::File> answer)
        : scope (
            [this, answer] (const FileChoice::Request& request)
            {
                // One line per request, made of title, pattern and purpose: "Select preset to
                // load... *.qpr open".
                asked.add (request.title + " " + request.pattern
                           + (request.purpose == FileChoice::Purpose::open ? " open" : " save"));
                return answer;
            })
    {
    }

    // Declared before scope so it is built first and destroyed last, since the scope's callback
    // writes into it.
    juce::StringArray asked;
    // Holds the installed answer for as long as the Chooser lives; a Chooser in a block or loop
    // body is only in force for that block.
    FileChoice::ScopedAnswer scope;
};

// Counts exact matches, 0 for an empty list; used to prove a failed import is traced exactly once,
// not merely at least once.
int occurrences (const juce::StringArray& lines, const juce::String& line)
{
    int count = 0;

    for (const auto& each : lines)
        count += each == line ? 1 : 0;

    return count;
}

// Label texts in the order childrenOf yields them, empty texts included, so a comparison checks
// count and order: the device panel without a device gives three texts, the last one empty.
juce::StringArray labelTexts (juce::Component& panel)
{
    juce::StringArray texts;

    for (auto* label : childrenOf<juce::Label> (panel))
        texts.add (label->getText());

    return texts;
}

// The main component on a device node of its own, in a window, with a
// delegate that writes everything down.
class MainComponentTest : public ::testing::Test
{
protected:
    // The delegate is set before anything runs, so the bank report posted by the snapshot page on
    // the first turn of the message loop already reaches it. The window and the mouse driver are
    // built only afterwards, on the main component.
    void SetUp() override
    {
        main.setDelegate (&delegate);
        window.emplace (main);
        driver.emplace (main);
    }

    // Reverse of the order in SetUp: the driver goes before the window it clicks through, and the
    // window goes while main, device and delegate are still alive.
    void TearDown() override
    {
        driver.reset();
        window.reset();
    }

    // The first turn of the message loop: the snapshot page reports its bank.
    void settleAndForget()
    {
        // Runs the first turn so the posted bank report is delivered, then forgets it; without the
        // clear, every expected call list would start with "bank 0".
        ASSERT_TRUE (MessageLoop::runPosted());
        delegate.calls.clear();
    }

    // Pages are fetched by tab index, so these accessors depend on the fixed order Logs, MIDI,
    // Preset, Snapshots.
    Tabs& tabs() { return *childOf<Tabs> (main); }
    PresetView& presetPage() { return *dynamic_cast<PresetView*> (tabs().getTabContentComponent (2)); }
    SnapshotView& snapshotPage() { return *dynamic_cast<SnapshotView*> (tabs().getTabContentComponent (3)); }
    QuorvelInfo& deviceInfo() { return *childOf<QuorvelInfo> (main); }
    Monitor& status() { return *childOf<Monitor> (main); }
    FirmwareInfo& firmware() { return *childOf<FirmwareInfo> (main); }
    PresetInfo& preset() { return *childOf<PresetInfo> (main); }
    juce::TextButton& updateButton() { return *childOf<juce::TextButton> (firmware()); }
    juce::TextButton& configureButton() { return *childOf<juce::TextButton> (status()); }
    juce::Slider& ramBar() { return *childOf<juce::Slider> (preset()); }

    // Gathers the tiles of every TileGrid on the page; an empty result is how the tests recognise
    // a page emptied by a failed import.
    juce::Array<DraggableTile*> tilesOf (juce::Component& page)
    {
        juce::Array<DraggableTile*> tiles;

        for (auto* grid : childrenOf<TileGrid> (page))
            tiles.addArray (childrenOf<DraggableTile> (*grid));

        return tiles;
    }

    // Searches by slot number rather than by position, so the result does not depend on the grid's
    // layout; nullptr when no tile holds the slot, such as an empty cell.
    Snapshot* snapshotTile (int slot)
    {
        for (auto* tile : childrenOf<Snapshot> (*childOf<SnapshotGrid> (snapshotPage())))
            if (tile->getSlot() == slot)
                return tile;

        return nullptr;
    }

    SnapshotDetail& snapshotEditor() { return *childOf<SnapshotDetail> (snapshotPage()); }

    // Looks the button up by its name; the jassert only stops debug builds, and the pointer is
    // dereferenced either way.
    juce::Button& editorButton (juce::Component& editor, const juce::String& name)
    {
        auto* button = childOf<juce::Button> (editor, name);
        jassert (button != nullptr);
        return *button;
    }

    // Switching the page can post work of its own, so the loop is run before the caller looks at
    // the page.
    void showPage (int index)
    {
        tabs().setCurrentTabIndex (index);
        ASSERT_TRUE (MessageLoop::runPosted());
    }

    // A click may post its consequences, such as a chooser or a delegate call, so the loop is run
    // before anything is checked.
    void clickAndSettle (juce::Component& target)
    {
        mouse().click (target);
        ASSERT_TRUE (MessageLoop::runPosted());
    }

    MouseDriver& mouse() { return *driver; }

    // A bare DEVICE tree with no values, so the header begins on its defaults. Declared before
    // main because main is built from it.
    Device device{ juce::ValueTree (ID::DEVICE) };
    MainComponent main{ device };
    RecordingDelegate delegate;
    // Kept in optionals so SetUp can build them after the delegate is set and TearDown can destroy
    // them in a chosen order.
    std::optional<TestWindow> window;
    std::optional<MouseDriver> driver;
};
} // namespace

TEST_F (MainComponentTest, ADeviceWithoutRunTimeValuesShowsTheDefaultsFromTheStart)
{
    // Before any turn of the message loop: the constructor's own refresh.
    EXPECT_EQ (labelTexts (deviceInfo()), juce::StringArray ("Quorvel One", "serial# N/A", ""));
    // Status, firmware and preset panels already show their defaults here, before any turn, so
    // they come from the constructor and not from a posted refresh.
    EXPECT_EQ (labelTexts (status()), juce::StringArray ("Not connected"));
    EXPECT_EQ (labelTexts (firmware()), juce::StringArray ("Firmware N/A"));
    EXPECT_EQ (labelTexts (preset()), juce::StringArray ("no preset", ""));
    EXPECT_FALSE (ramBar().isVisible());
    EXPECT_FALSE (updateButton().isEnabled());
    EXPECT_TRUE (updateButton().isVisible());
    EXPECT_TRUE (configureButton().isVisible());
    EXPECT_EQ (snapshotPage().getCurrentBankNumber(), 0);
    // 800 by 640 is the starting size; the layout cases below use 800 as their first width.
    EXPECT_EQ (main.getWidth(), 800);
    EXPECT_EQ (main.getHeight(), 640);

    // The first turn: the snapshot page reports its bank, and the delegate hears it.
    ASSERT_TRUE (MessageLoop::runPosted());
    // The delegate hears bank numbers counted from 0, while the chooser shows them counted from 1:
    // bank 0 is "Bank 1".
    EXPECT_EQ (delegate.calls, juce::StringArray ("bank 0"));
    EXPECT_EQ (childOf<juce::ComboBox> (snapshotPage())->getText(), "Bank 1");
}

TEST_F (MainComponentTest, FourPagesInTheirOrderThatTheTabsDoNotOwn)
{
    auto& t = tabs();
    // This order fixes the indices used by presetPage and snapshotPage.
    EXPECT_EQ (t.getTabNames(), juce::StringArray ("Logs", "MIDI", "Preset", "Snapshots"));
    EXPECT_NE (dynamic_cast<LogView*> (t.getTabContentComponent (0)), nullptr);
    EXPECT_NE (dynamic_cast<MidiView*> (t.getTabContentComponent (1)), nullptr);
    EXPECT_NE (dynamic_cast<PresetView*> (t.getTabContentComponent (2)), nullptr);
    EXPECT_NE (dynamic_cast<SnapshotView*> (t.getTabContentComponent (3)), nullptr);
    EXPECT_EQ (t.getCurrentTabIndex(), 0);

    // Every page is drawn on the window's own background colour, so the tabs do not stand out from
    // the window.
    const auto background =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (t.getTabBackgroundColour (i), background);

    // The application-wide colours the window sets.
    const auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    // These are set on the default look and feel, so they reach every component of the application
    // and not only the main window.
    EXPECT_EQ (lookAndFeel.findColour (juce::ProgressBar::foregroundColourId), juce::Colours::orange);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), juce::Colours::orange);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOnId), juce::Colours::black);
    EXPECT_EQ (lookAndFeel.findColour (juce::TableHeaderComponent::backgroundColourId), juce::Colours::darkslategrey);
    EXPECT_EQ (lookAndFeel.findColour (juce::TableHeaderComponent::highlightColourId), background);
    EXPECT_EQ (lookAndFeel.findColour (juce::TableHeaderComponent::outlineColourId), background);
    EXPECT_EQ (lookAndFeel.findColour (juce::TableHeaderComponent::textColourId), juce::Colours::whitesmoke);

    // Changing the page does nothing beyond showing it.
    settleAndForget();
    // The bank report was forgotten before, so an empty call list here shows that switching the
    // page sends nothing of its own.
    showPage (3);
    EXPECT_TRUE (snapshotPage().isShowing());
    EXPECT_TRUE (delegate.calls.isEmpty());
}

TEST_F (MainComponentTest, TheHeaderFollowsTheDeviceOncePerBatch)
{
    settleAndForget();

    // Four changes in a row form one batch; the header is refreshed from a posted message, so it
    // shows them all at once on the next turn.
    device.updateDeviceInfoFromResponse (R"({"serial":"QO1-000042","versionText":"1.4.0","hwRevision":"2.3"})");
    device.updateMemoryInfoFromResponse (R"({"freePercentage":37})");
    device.updateCurrentPresetNameFromResponse (R"({"name":"Strings"})");
    device.setConnectionStatus (Device::ConnectionStatus::NormalMode);

    // Nothing is shown in the middle of the batch.
    EXPECT_EQ (labelTexts (status()), juce::StringArray ("Not connected"));

    // One turn is enough for the whole batch.
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (labelTexts (deviceInfo()), juce::StringArray ("Quorvel One", "QO1-000042", "2.3"));
    EXPECT_EQ (labelTexts (status()), juce::StringArray ("Connected"));
    EXPECT_EQ (labelTexts (firmware()), juce::StringArray ("Firmware 1.4.0"));
    // The label shows the free share, the bar the used one: 100 - 37 = 63.
    EXPECT_EQ (labelTexts (preset()), juce::StringArray ("Strings", "37% free RAM"));
    EXPECT_TRUE (ramBar().isVisible());
    // 100 - 37 = 63, so the bar shows used RAM.
    EXPECT_DOUBLE_EQ (ramBar().getValue(), 63.0);

    // Gone again: back to the defaults.
    device.reset();
    // After reset the device holds no values again, so the header returns to the defaults and the
    // RAM bar is hidden as at the start.
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (labelTexts (deviceInfo()), juce::StringArray ("Quorvel One", "serial# N/A", ""));
    EXPECT_EQ (labelTexts (preset()), juce::StringArray ("no preset", ""));
    EXPECT_FALSE (ramBar().isVisible());
}

TEST_F (MainComponentTest, ButtonsFollowTheConnectionStatus)
{
    // Update is enabled only in NormalMode and UpdateMode; Configure is shown only while
    // Connecting or Disconnected, and the update button stays visible in every state.
    struct Case
    {
        Device::ConnectionStatus status;
        const char* text;
        bool updateEnabled, configureShown;
    };

    const Case cases[] = {
        { Device::ConnectionStatus::NormalMode, "Connected", true, false },
        { Device::ConnectionStatus::Connecting, "Connecting...", false, true },
        { Device::ConnectionStatus::UpdateMode, "Update Mode", true, false },
        { Device::ConnectionStatus::Disconnected, "Not connected", false, true },
    };

    // The cases run in order on the same device and each status differs from the one before it, so
    // each change posts its own refresh.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        device.setConnectionStatus (c.status);
        ASSERT_TRUE (MessageLoop::runPosted());

        EXPECT_EQ (labelTexts (status()), juce::StringArray (c.text));
        EXPECT_EQ (updateButton().isEnabled(), c.updateEnabled);
        EXPECT_TRUE (updateButton().isVisible());
        EXPECT_EQ (configureButton().isVisible(), c.configureShown);
    }
}

TEST_F (MainComponentTest, TheControllersBankIsShownAndEchoedByTheChooser)
{
    settleAndForget();

    // A bank set by the controller takes two turns to come back: the first shows it on the page,
    // whose chooser then posts a report that reaches the delegate on the second.
    device.setCurrentSnapshotBank (4);
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (snapshotPage().getCurrentBankNumber(), 4);
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (delegate.calls, juce::StringArray ("bank 4"));
}

TEST_F (MainComponentTest, HeaderPanelsShareTheTopStripAndTheTabsTakeTheRest)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> deviceInfo, status, firmware, preset;
    };

    // Panel widths before the 15-pixel margins: a quarter of the width times
    // 0.85, 0.9, 1 and 1.25, each rounded down; what is left stays empty.
    const Case cases[] = {
        { 800, { 15, 15, 140, 46 }, { 185, 15, 150, 46 }, { 365, 15, 170, 46 }, { 565, 15, 220, 46 } },
        { 803, { 15, 15, 140, 46 }, { 185, 15, 150, 46 }, { 365, 15, 170, 46 }, { 565, 15, 220, 46 } },
        { 900, { 15, 15, 161, 46 }, { 206, 15, 172, 46 }, { 408, 15, 195, 46 }, { 633, 15, 251, 46 } },
    };

    // At 900 a quarter is 225: 191, 202, 225 and 281 after rounding down, minus 30 for the
    // margins, give 161, 172, 195 and 251; the cells start at 0, 191, 393 and 618, plus 15. The
    // cells add up to 899, leaving 1 pixel.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        main.setSize (c.width, 640);

        EXPECT_EQ (deviceInfo().getBounds(), c.deviceInfo);
        EXPECT_EQ (status().getBounds(), c.status);
        EXPECT_EQ (firmware().getBounds(), c.firmware);
        EXPECT_EQ (preset().getBounds(), c.preset);
        // The header strip is 15 + 46 + 15 = 76 pixels tall; the tabs start 8 below it at 84 and
        // keep 8 pixels on every side: 640 - 84 - 8 = 548, and the width loses 16.
        EXPECT_EQ (tabs().getBounds(), juce::Rectangle<int> (8, 84, c.width - 16, 548));
        // What is left right of the preset panel: 0 at 800, 3 at 803, since a quarter of 803 still
        // rounds down to 200, and 1 at 900.
        EXPECT_EQ (c.width - (preset().getRight() + 15), c.width == 900 ? 1 : c.width - 800);
    }
}

TEST_F (MainComponentTest, APressOnLoadPresetWithEitherButtonOpensThePresetChooser)
{
    settleAndForget();
    showPage (2);
    auto& button = presetPage().getLoadPresetButton();
    ASSERT_TRUE (button.isShowing());
    const auto centre = button.getLocalBounds().getCentre();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("Strings.qpr");

    // Both buttons are tried; a fresh Chooser per pass starts with an empty list, and calls is
    // cleared at the end of each pass.
    for (const auto which : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        SCOPED_TRACE (which);
        Chooser chooser (file);
        mouse().press (button, centre, which);

        // Asked on the press, before any release.
        EXPECT_EQ (chooser.asked, juce::StringArray ("Select preset to load... *.qpr open"));
        EXPECT_EQ (delegate.calls, juce::StringArray ("preset Strings.qpr"));

        mouse().release (button, centre);
        ASSERT_TRUE (MessageLoop::runPosted());
        // Neither the release nor the messages it posts ask again or send a second request.
        EXPECT_EQ (chooser.asked.size(), 1);
        EXPECT_EQ (delegate.calls.size(), 1);
        delegate.calls.clear();
    }
}

TEST_F (MainComponentTest, APressElsewhereOpensNoChooser)
{
    settleAndForget();
    showPage (2);
    Chooser chooser (juce::File::getCurrentWorkingDirectory().getChildFile ("x.qpr"));
    auto& page = presetPage();

    // The bottom left corner, the middle of the grid, the footer beside the button.
    const juce::Point<int> elsewhere[] = { { 2, page.getHeight() - 2 },
                                           page.getLocalBounds().getCentre(),
                                           { page.getWidth() / 2, page.getHeight() - 20 } };

    // The right button is used because on the load button it opens the chooser; at these points it
    // must not.
    for (auto point : elsewhere)
    {
        SCOPED_TRACE (point.toString());
        mouse().press (page, point, juce::ModifierKeys::rightButtonModifier);
        mouse().release (page, point);
        ASSERT_TRUE (MessageLoop::runPosted());
    }

    // Clicks on a header panel and on the tab bar ask nothing either.
    clickAndSettle (preset());
    clickAndSettle (tabs());

    EXPECT_TRUE (chooser.asked.isEmpty());
    EXPECT_TRUE (delegate.calls.isEmpty());
}

TEST_F (MainComponentTest, UpdateAsksForAFirmwareImageAndConfigureForThePorts)
{
    settleAndForget();
    device.setConnectionStatus (Device::ConnectionStatus::NormalMode);
    ASSERT_TRUE (MessageLoop::runPosted());

    {
        // The Chooser lives only in this block, so it is gone before the configure part, which
        // asks for no file.
        Chooser chooser (juce::File::getCurrentWorkingDirectory().getChildFile ("quorvel-1.5.0.img"));
        clickAndSettle (updateButton());
        EXPECT_EQ (chooser.asked, juce::StringArray ("Select firmware to upload... *.img open"));
        EXPECT_EQ (delegate.calls, juce::StringArray ("firmware quorvel-1.5.0.img"));
    }

    delegate.calls.clear();
    // Connecting is needed because the configure button is hidden in NormalMode.
    device.setConnectionStatus (Device::ConnectionStatus::Connecting);
    ASSERT_TRUE (MessageLoop::runPosted());
    clickAndSettle (configureButton());
    EXPECT_EQ (delegate.calls, juce::StringArray ("configure"));
}

TEST_F (MainComponentTest, ACancelledChooserSendsNothing)
{
    settleAndForget();
    device.setConnectionStatus (Device::ConnectionStatus::NormalMode);
    ASSERT_TRUE (MessageLoop::runPosted());
    showPage (2);

    // std::nullopt plays a cancelled chooser: both questions are still asked, but no request is
    // passed on.
    Chooser chooser (std::nullopt);
    clickAndSettle (updateButton());
    clickAndSettle (presetPage().getLoadPresetButton());

    EXPECT_EQ (chooser.asked,
               juce::StringArray ("Select firmware to upload... *.img open", "Select preset to load... *.qpr open"));
    EXPECT_TRUE (delegate.calls.isEmpty());
}

TEST_F (MainComponentTest, WithoutADelegateTheChoosersStillOpenAndNothingIsSent)
{
    settleAndForget();
    // With the delegate removed, every path to it is tried below: both choosers, each snapshot
    // callback and the configure button.
    main.setDelegate (nullptr);
    device.setConnectionStatus (Device::ConnectionStatus::NormalMode);
    ASSERT_TRUE (MessageLoop::runPosted());
    showPage (2);

    Chooser chooser (juce::File::getCurrentWorkingDirectory().getChildFile ("a.img"));
    clickAndSettle (updateButton());
    clickAndSettle (presetPage().getLoadPresetButton());
    EXPECT_EQ (chooser.asked.size(), 2);

    main.processSnapshots (loadFixture ("snapshots_two_banks.json"));
    // The page's callbacks are called directly, as the page would on the user's actions.
    snapshotPage().onBankChange (3);
    snapshotPage().onSnapshotMove (0, 1, 0, 4);
    snapshotPage().onSnapshotSave (0, 1);
    snapshotPage().onSnapshotRemove (0, 1);

    device.setConnectionStatus (Device::ConnectionStatus::Connecting);
    ASSERT_TRUE (MessageLoop::runPosted());
    clickAndSettle (configureButton());

    EXPECT_TRUE (delegate.calls.isEmpty());
}

//==============================================================================
TEST_F (MainComponentTest, AGoodPresetIsShownFromItsFirstPage)
{
    settleAndForget();
    showPage (2);
    // The first import and the move to page 1 set up a preset shown past its first page; the
    // second import of the same preset has to bring it back to page 0.
    main.processPreset (loadFixture ("preset/two-pages.json"));
    ASSERT_TRUE (MessageLoop::runPosted());
    presetPage().setCurrentPageNumber (1);
    ASSERT_TRUE (MessageLoop::runPosted());
    ASSERT_EQ (presetPage().getCurrentPageNumber(), 1);

    // Capture starts only now, so the traces checked below come from the second import alone.
    StderrCapture capture;
    main.processPreset (loadFixture ("preset/two-pages.json"));
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_EQ (presetPage().getCurrentPageNumber(), 0);
    EXPECT_FALSE (tilesOf (presetPage()).isEmpty());
    EXPECT_TRUE (applicationTraces (capture).isEmpty());
    EXPECT_TRUE (delegate.calls.isEmpty());
}

TEST_F (MainComponentTest, APresetThatFailsToImportIsTracedAndLeavesAnEmptyPageWithTheEditorClosed)
{
    settleAndForget();
    showPage (2);
    main.processPreset (loadFixture ("preset/two-pages.json"));
    ASSERT_TRUE (MessageLoop::runPosted());

    // The control editor is open on a control when the broken preset arrives.
    auto controls = childrenOf<Control> (*childOf<PresetGrid> (presetPage()));
    // The first control is clicked to open the editor on it, so the broken import has an open
    // editor to close.
    ASSERT_FALSE (controls.isEmpty());
    clickAndSettle (*controls[0]);
    auto& editor = *childOf<ControlDetail> (presetPage());
    ASSERT_TRUE (editor.isVisible());

    StderrCapture capture;
    // Input that is not JSON: exactly one trace, the editor hidden and the page left without
    // tiles.
    main.processPreset ("{ this is not JSON");
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_EQ (occurrences (applicationTraces (capture), "loading of preset failed"), 1);
    EXPECT_FALSE (editor.isVisible());
    EXPECT_TRUE (tilesOf (presetPage()).isEmpty());

    // Its buttons, pressed all the same, write nowhere.
    for (auto* button : childrenOf<juce::Button> (editor))
        button->triggerClick();
    // triggerClick posts its click, so the loop is run before the page is checked.
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_TRUE (tilesOf (presetPage()).isEmpty());
    EXPECT_TRUE (delegate.calls.isEmpty());
}

TEST_F (MainComponentTest, AGoodSnapshotListIsShownAtTheCurrentBank)
{
    settleAndForget();
    // The bank is set before the list arrives, so the import has to show bank 1, the second one;
    // the echoed "bank 1" is cleared so it is not counted.
    device.setCurrentSnapshotBank (1);
    ASSERT_TRUE (MessageLoop::runPosted());
    delegate.calls.clear();
    StderrCapture capture;

    main.processSnapshots (loadFixture ("snapshots_two_banks.json"));
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_EQ (tilesOf (snapshotPage()).size(), 2); // bank 2: "Lead" and "Pads"
    EXPECT_TRUE (applicationTraces (capture).isEmpty());
    EXPECT_TRUE (delegate.calls.isEmpty());
}

TEST_F (MainComponentTest, ASnapshotListThatFailsToImportClosesTheEditorAndSendsNothingFromTheOldList)
{
    settleAndForget();
    showPage (3);
    main.processSnapshots (loadFixture ("snapshots_two_banks.json"));
    ASSERT_TRUE (MessageLoop::runPosted());
    // Bank 0 of the fixture gives seven tiles.
    ASSERT_EQ (tilesOf (snapshotPage()).size(), 7);

    clickAndSettle (*snapshotTile (1));
    ASSERT_TRUE (snapshotEditor().isVisible());

    StderrCapture capture;
    // JSON cut off in the middle fails the import.
    main.processSnapshots ("[ { \"slot\": 1, ");
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_EQ (occurrences (applicationTraces (capture), "loading of snapshots failed"), 1);
    EXPECT_FALSE (snapshotEditor().isVisible());
    EXPECT_TRUE (tilesOf (snapshotPage()).isEmpty());

    // Save and Remove, pressed all the same, build no request.
    editorButton (snapshotEditor(), "Save").triggerClick();
    editorButton (snapshotEditor(), "Remove").triggerClick();
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_TRUE (delegate.calls.isEmpty());
}

TEST_F (MainComponentTest, ATileHeldAcrossAFailedImportMovesNothingWhenDropped)
{
    settleAndForget();
    showPage (3);
    main.processSnapshots (loadFixture ("snapshots_two_banks.json"));
    ASSERT_TRUE (MessageLoop::runPosted());

    auto& grid = *childOf<TileGrid> (snapshotPage());
    // Positions are taken before the press, while the tiles of the good list are still there.
    const auto from = snapshotTile (1)->getBounds().getCentre();
    const auto over = snapshotTile (2)->getBounds().getCentre();
    const auto to = snapshotTile (7)->getBounds().getCentre();

    mouse().press (grid, from);
    mouse().dragTo (grid, over);

    // The list fails to import while the tile is still held.
    main.processSnapshots ("not JSON");
    ASSERT_TRUE (MessageLoop::runPosted());

    // The drag carries on to tile 7 and drops there, on a grid that now holds nothing.
    mouse().dragTo (grid, to);
    mouse().release (grid, to);
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_TRUE (delegate.calls.isEmpty());
    EXPECT_TRUE (tilesOf (snapshotPage()).isEmpty());

    // A good list afterwards is shown whole, nothing moved.
    main.processSnapshots (loadFixture ("snapshots_two_banks.json"));
    ASSERT_TRUE (MessageLoop::runPosted());
    ASSERT_NE (snapshotTile (1), nullptr);
    // Slot 1 still holds "Verse", so the held tile was not moved.
    EXPECT_EQ (snapshotTile (1)->getLabel(), "Verse");
}

TEST_F (MainComponentTest, SnapshotChangesReachTheDelegateWithTheirNumbers)
{
    settleAndForget();
    showPage (3);
    main.processSnapshots (loadFixture ("snapshots_two_banks.json"));
    ASSERT_TRUE (MessageLoop::runPosted());

    // A drop on the empty cell of slot 5, four cells to the right of slot 1.
    auto& grid = *childOf<TileGrid> (snapshotPage());
    const auto from = snapshotTile (1)->getBounds().getCentre();
    // The cell pitch is the distance between the tiles of slots 1 and 2; four pitches right of the
    // centre of slot 1 lands in the empty cell of slot 5, which assumes both tiles lie in one row.
    const auto to = from.translated ((snapshotTile (2)->getX() - snapshotTile (1)->getX()) * 4, 0);
    mouse().press (grid, from);
    mouse().dragTo (grid, to);
    mouse().release (grid, to);
    ASSERT_TRUE (MessageLoop::runPosted());
    // Source bank 0 slot 1 onto bank 0 slot 5.
    ASSERT_EQ (delegate.calls, juce::StringArray ("swap 0 1 0 5"));

    // Save and Remove in the editor.
    clickAndSettle (*snapshotTile (2));
    clickAndSettle (editorButton (snapshotEditor(), "Save"));
    clickAndSettle (*snapshotTile (7));
    clickAndSettle (editorButton (snapshotEditor(), "Remove"));

    // The user's choice of bank.
    childOf<juce::ComboBox> (snapshotPage())->setSelectedId (10, juce::sendNotificationAsync);
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_EQ (delegate.calls, juce::StringArray ("swap 0 1 0 5", "save 0 2", "delete 0 7", "bank 9"));
    // The saved record is the list's JSON for slot 2 of bank 0, written with CRLF line ends and a
    // two-space indent.
    EXPECT_EQ (delegate.savedRecords,
               juce::StringArray ("{\r\n  \"slot\": 2,\r\n  \"name\": \"Chorus\",\r\n  \"bankNumber\": 0,\r\n"
                                  "  \"color\": \"F49500\"\r\n}"));
}

TEST_F (MainComponentTest, ASaveOfASnapshotTheListDoesNotHoldSendsNothing)
{
    settleAndForget();
    main.processSnapshots (loadFixture ("snapshots_two_banks.json"));
    ASSERT_TRUE (MessageLoop::runPosted());

    StderrCapture capture;
    // An empty cell of a bank with records, a bank without any, and the first
    // snapshot's own place in an empty list.
    snapshotPage().onSnapshotSave (0, 30);
    snapshotPage().onSnapshotSave (5, 3);
    // The empty list imports without a trace, since only the three save traces are expected.
    main.processSnapshots ("[]");
    snapshotPage().onSnapshotSave (0, 0);

    EXPECT_TRUE (delegate.calls.isEmpty());
    EXPECT_EQ (applicationTraces (capture),
               juce::StringArray ("snapshot not saved: the list holds none at bank 0, slot 30",
                                  "snapshot not saved: the list holds none at bank 5, slot 3",
                                  "snapshot not saved: the list holds none at bank 0, slot 0"));

    // A record the list holds is sent with its own numbers.
    main.processSnapshots (loadFixture ("snapshots_two_banks.json"));
    // Bank 1 slot 33 is in the fixture, holding "Pads", so this save goes through with its
    // numbers.
    snapshotPage().onSnapshotSave (1, 33);
    EXPECT_EQ (delegate.calls, juce::StringArray ("save 1 33"));
    EXPECT_TRUE (delegate.savedRecords[0].contains ("\"name\": \"Pads\""));
}

TEST_F (MainComponentTest, LinesGoToTheirPages)
{
    // No turn of the loop is run before counting, so each page holds its line as soon as the call
    // returns.
    main.addMessageToLogView ("1234 booted");
    main.addMessageToMidiView ("0 2,Start,,");

    auto& logPage = *dynamic_cast<LogView*> (tabs().getTabContentComponent (0));
    auto& midiPage = *dynamic_cast<MidiView*> (tabs().getTabContentComponent (1));
    EXPECT_EQ (childOf<juce::TableListBox> (logPage)->getModel()->getNumRows(), 1);
    EXPECT_EQ (childOf<juce::TableListBox> (midiPage)->getModel()->getNumRows(), 1);
}

//==============================================================================
// Pictures of the whole main window for a person to look at, in
// <build>/test-output/: main-window-no-device.png, and for a connected device
// holding a preset and two snapshot banks, one picture per page:
// main-window-logs.png, -midi.png, -preset.png and -snapshots.png.
namespace
{
// Renders the component with its children at scale 1, writes it as PNG to the test output folder
// and creates the folder if needed; the image is returned for comparison, and a failed write is
// recorded without stopping the run.
juce::Image writePicture (juce::Component& component, const juce::String& name)
{
    auto folder = juce::File (QUORVEL_TEST_OUTPUT_DIR);
    folder.createDirectory();
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (ComponentImage::writePng (image, folder.getChildFile (name)));
    return image;
}
} // namespace

TEST_F (MainComponentTest, MainWindowPictures)
{
    // One turn first, so the empty picture shows the settled window with the Logs page current.
    ASSERT_TRUE (MessageLoop::runPosted());
    const auto empty = writePicture (main, "main-window-no-device.png");

    // The same batch as in the header case, plus a preset and the snapshot list; one turn below
    // shows them all.
    device.updateDeviceInfoFromResponse (R"({"serial":"QO1-000042","versionText":"1.4.0","hwRevision":"2.3"})");
    device.updateMemoryInfoFromResponse (R"({"freePercentage":37})");
    device.updateCurrentPresetNameFromResponse (R"({"name":"Strings & Pads"})");
    device.setConnectionStatus (Device::ConnectionStatus::NormalMode);
    main.processPreset (loadFixture ("preset/two-pages.json"));
    main.processSnapshots (loadFixture ("snapshots_two_banks.json"));

    const char* logLines[] = { "1200 Quorvel One 1.4.0 started",
                               "1315 USB host connected",
                               "61002 Preset \"Strings & Pads\" loaded",
                               "3723004 Snapshot 1-02 \"Verse\" recalled",
                               "3723950 Snapshot bank 2 selected" };
    for (const auto* line : logLines)
        main.addMessageToLogView (line);

    const char* midiLines[] = { "3600000 1,Start,,",
                                "3600125 1,Note On,1,C3   100",
                                "3600250 1,Note Off,1,C3   0",
                                "3600400 2,Controller,2,74    64",
                                "3600512 2,Program Change,16,5",
                                "3601000 1,SysEx,,F0 00 21 45 7F 01 F7",
                                "3601500 1,Stop,," };
    for (const auto* line : midiLines)
        main.addMessageToMidiView (line);

    ASSERT_TRUE (MessageLoop::runPosted());

    const char* names[] = { "logs", "midi", "preset", "snapshots" };
    juce::Array<juce::Image> pictures;

    // Each page is made current with showPage and then pictured with the same header.
    for (int index = 0; index < 4; ++index)
    {
        showPage (index);
        pictures.add (writePicture (main, "main-window-" + juce::String (names[index]) + ".png"));
    }

    // Each page looks different, and the connected header differs from the empty one.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_GT (ComponentImage::countDifferences (pictures[a], pictures[b]), 1000)
                << names[a] << " " << names[b];

    // The top 76 pixels are the header strip; both pictures show the Logs page, so the pixels that
    // differ there come from the device data.
    const auto header = juce::Rectangle<int> (0, 0, 800, 76);
    EXPECT_GT (ComponentImage::countDifferences (empty.getClippedImage (header), pictures[0].getClippedImage (header)),
               100);
}
