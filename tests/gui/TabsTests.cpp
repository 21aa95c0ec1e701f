/*
 * Checks the Tabs shell with four pages: its tab index constants name the pages in order, and the
 * tabs sit at the top. It also checks that each page change sends exactly one change message,
 * whether it comes from a click or from setCurrentTabIndex. Choosing the page already shown sends
 * none. ChangeCounter counts the messages as they are delivered.
 */
#include "shell/Tabs.h"

#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

namespace
{
struct ChangeCounter : public juce::ChangeListener
{
    int changes = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
};

// The four pages in a window, as the main window holds them.
struct TabsWindow : public ::testing::Test
{
    Tabs tabs;
    juce::Component pages[4];
    ChangeCounter counter;

    TabsWindow()
    {
        const char* names[] = { "Logs", "MIDI", "Preset", "Snapshots" };

        // false: the tabs neither own nor delete the pages, which are members of the fixture.
        for (int i = 0; i < 4; ++i)
            tabs.addTab (names[i], juce::Colours::darkgrey, &pages[i], false);

        tabs.setSize (600, 300);
        tabs.addChangeListener (&counter);
    }

    // Detaches the listener before the tabs and the counter are destroyed, so the tabs keep no
    // pointer to a destroyed counter.
    ~TabsWindow() override { tabs.removeChangeListener (&counter); }

    // Change messages that arrived until everything posted so far has run.
    int changesDelivered()
    {
        // Change messages are delivered asynchronously, so the posted queue must run before
        // counting.
        EXPECT_TRUE (MessageLoop::runPosted());
        // exchange reads and zeroes the count, so each call returns only the messages since the
        // previous call.
        return std::exchange (counter.changes, 0);
    }
};
} // namespace

TEST_F (TabsWindow, TheTabIndicesNameThePagesInTheirOrder)
{
    EXPECT_EQ (tabs.getTabNames()[Tabs::tabIndexLogs], "Logs");
    EXPECT_EQ (tabs.getTabNames()[Tabs::tabIndexMidi], "MIDI");
    EXPECT_EQ (tabs.getTabNames()[Tabs::tabIndexPreset], "Preset");
    EXPECT_EQ (tabs.getTabNames()[Tabs::tabIndexSnapshots], "Snapshots");
    EXPECT_EQ (tabs.getOrientation(), juce::TabbedButtonBar::TabsAtTop);
}

TEST_F (TabsWindow, EachPageChangeSendsOneChangeMessageAndClickingTheShownTabSendsNone)
{
    TestWindow window (tabs);
    MouseDriver mouse (tabs);
    changesDelivered(); // the first page shown when the pages were added

    auto& bar = tabs.getTabbedButtonBar();
    ASSERT_EQ (tabs.getCurrentTabIndex(), Tabs::tabIndexLogs);

    mouse.click (*bar.getTabButton (Tabs::tabIndexMidi));
    EXPECT_EQ (tabs.getCurrentTabIndex(), Tabs::tabIndexMidi);
    EXPECT_EQ (changesDelivered(), 1);

    mouse.click (*bar.getTabButton (Tabs::tabIndexMidi));
    EXPECT_EQ (changesDelivered(), 0);

    tabs.setCurrentTabIndex (Tabs::tabIndexSnapshots);
    EXPECT_EQ (changesDelivered(), 1);

    tabs.setCurrentTabIndex (Tabs::tabIndexSnapshots);
    EXPECT_EQ (changesDelivered(), 0);

    mouse.click (*bar.getTabButton (Tabs::tabIndexLogs));
    EXPECT_EQ (tabs.getCurrentTabIndex(), Tabs::tabIndexLogs);
    EXPECT_EQ (changesDelivered(), 1);
}
