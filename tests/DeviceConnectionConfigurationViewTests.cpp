// The port configuration view on a scripted delegate: its layout, how it fills
// its six selectors, the reports that follow a refill, and its buttons.
#include "shell/DeviceConnectionConfigurationView.h"

#include "support/Children.h"
#include "support/JucePrinters.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using View = DeviceConnectionConfigurationView;
using PortType = View::PortType;

// All six port types. The inputs (0, 2, 4) and the outputs (1, 3, 5) interleave, as the order of
// the selection questions below shows.
constexpr PortType allPortTypes[] = { View::controlInput,   View::controlOutput, View::monitor1Input,
                                      View::monitor1Output, View::monitor2Input, View::monitor2Output };

// A delegate whose answers the test sets and which writes down every question
// and report, in order.
struct ScriptedDelegate : View::Delegate
{
    // Records each question before answering it from the scripted lists, so the tests can check
    // both what was asked and in what order.
    juce::StringArray deviceConnectionConfigurationViewDidRequestAvailableInputPorts() override
    {
        calls.add ("inputs");
        return inputs;
    }

    juce::StringArray deviceConnectionConfigurationViewDidRequestAvailableOutputPorts() override
    {
        calls.add ("outputs");
        return outputs;
    }

    // Answers with the port index for that selector, where -1 means no port chosen. The view shows
    // index i as item id 100 + i.
    int deviceConnectionConfigurationViewGetSelectionForPortType (PortType portType) override
    {
        calls.add ("selection " + juce::String ((int) portType));
        return selections[portType];
    }

    // A report carries the port index, not the item id, so choosing item 101 is written as
    // "changed <type> 1".
    void deviceConnectionConfigurationViewSelectionDidChange (PortType portType, int portIndex) override
    {
        calls.add ("changed " + juce::String ((int) portType) + " " + juce::String (portIndex));
    }

    bool deviceConnectionConfigurationViewCanCommitConfiguration() override
    {
        calls.add ("canCommit");
        return canCommit;
    }

    void deviceConnectionConfigurationViewDidCommitConfiguration() override { calls.add ("commit"); }
    void deviceConnectionConfigurationViewDidRequestCancel() override { calls.add ("cancel"); }
    void deviceConnectionConfigurationViewDidRequestDelete() override { calls.add ("delete"); }

    // Only the reports, without the questions.
    juce::StringArray reports() const
    {
        juce::StringArray found;

        // Keeps only the calls the view makes on its own initiative, dropping the questions it
        // asks while filling.
        for (const auto& call : calls)
            if (call.startsWith ("changed") || call == "commit" || call == "cancel" || call == "delete")
                found.add (call);

        return found;
    }

    juce::StringArray inputs{ "Alpha", "Beta", "Gamma" };
    juce::StringArray outputs{ "Out A", "Out B" };
    // Every selector starts with -1, which the view shows as "No port selected" (item 99).
    int selections[6] = { -1, -1, -1, -1, -1, -1 };
    // Starts false, so "Save" stays disabled until a test allows a commit.
    bool canCommit = false;
    juce::StringArray calls;
};

// Relies on the view's ComboBox children being in port-type order. The layout test checks that the
// section rows come in that order.
juce::ComboBox& selector (View& view, PortType portType) { return *childrenOf<juce::ComboBox> (view)[portType]; }

// Finds a button by its text. If several matched, the last would win. The jassert catches a wrong
// text in debug builds.
juce::TextButton& button (View& view, const juce::String& text)
{
    juce::TextButton* found = nullptr;

    for (auto* candidate : childrenOf<juce::TextButton> (view))
        if (candidate->getButtonText() == text)
            found = candidate;

    jassert (found != nullptr);
    return *found;
}

// A selector's items as "<id> <text>", separators as "---".
juce::StringArray itemsOf (juce::ComboBox& box)
{
    juce::StringArray items;

    // Walks the selector's root menu in order, so the list shows the placeholder item, the
    // separator and the ports exactly as the user would see them.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator ? juce::String ("---") : juce::String (item.itemID) + " " + item.text);
    }

    return items;
}

void click (juce::Button& b)
{
    // triggerClick delivers the click through the message loop, so the posted messages must run
    // before the delegate has seen it.
    b.triggerClick();
    ASSERT_TRUE (MessageLoop::runPosted());
}

// Turns the message loop until the view's delayed reports have arrived.
void settle()
{
    ASSERT_TRUE (MessageLoop::runPosted());
    ASSERT_TRUE (MessageLoop::runPosted());
}
} // namespace

// Built with no delegate and no reloadData, so this checks the view's default size, children and
// states on their own.
TEST (DeviceConnectionConfigurationView, LaysOutThreeSectionsAndTheButtonsAt450By480)
{
    View view;
    ASSERT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 450, 480));

    struct Row
    {
        const char* what; // a caption, a label's or a button's text, or a selector
        juce::Rectangle<int> bounds;
    };

    // Children in creation order: three sections, each with a caption and then an Input row and an
    // Output row 46 px apart (60 to 106). The sections start 122 px apart (30, 152, 274). The
    // buttons share the row at y 420, with "Save" right-most at x 340.
    const Row rows[] = {
        { "caption", { 20, 30, 410, 20 } },    { "Input", { 30, 60, 100, 26 } },
        { "selector", { 140, 60, 290, 26 } },  { "Output", { 30, 106, 100, 26 } },
        { "selector", { 140, 106, 290, 26 } }, { "caption", { 20, 152, 410, 20 } },
        { "Input", { 30, 182, 100, 26 } },     { "selector", { 140, 182, 290, 26 } },
        { "Output", { 30, 228, 100, 26 } },    { "selector", { 140, 228, 290, 26 } },
        { "caption", { 20, 274, 410, 20 } },   { "Input", { 30, 304, 100, 26 } },
        { "selector", { 140, 304, 290, 26 } }, { "Output", { 30, 350, 100, 26 } },
        { "selector", { 140, 350, 290, 26 } }, { "Save", { 340, 420, 90, 30 } },
        { "Cancel", { 260, 420, 70, 30 } },    { "Use Autodiscovery", { 20, 420, 180, 30 } },
    };

    ASSERT_EQ (view.getNumChildComponents(), (int) std::size (rows));

    for (int i = 0; i < view.getNumChildComponents(); ++i)
    {
        auto* child = view.getChildComponent (i);
        SCOPED_TRACE (i);

        juce::String what;

        // SectionLabel is tested before juce::Label, so a caption is named "caption" even if the
        // later cast would also accept it.
        if (dynamic_cast<SectionLabel*> (child) != nullptr)
            what = "caption";
        else if (auto* label = dynamic_cast<juce::Label*> (child))
            what = label->getText();
        else if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
            what = "selector";
        else if (auto* textButton = dynamic_cast<juce::TextButton*> (child))
            what = textButton->getButtonText();

        EXPECT_EQ (what, rows[i].what);
        EXPECT_EQ (child->getBounds().toString(), rows[i].bounds.toString());
        EXPECT_TRUE (child->isVisible());
    }

    // Each label found must be 15 px high and right-justified next to its selector.
    for (auto* label : childrenOf<juce::Label> (view))
    {
        EXPECT_EQ (label->getFont().getHeight(), 15.0f);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredRight);
    }

    // Without a delegate there is nothing to commit, so only "Save" starts disabled.
    EXPECT_FALSE (button (view, "Save").isEnabled());
    EXPECT_TRUE (button (view, "Cancel").isEnabled());
    EXPECT_TRUE (button (view, "Use Autodiscovery").isEnabled());

    // The selectors stay empty until reloadData fills them.
    for (const auto portType : allPortTypes)
        EXPECT_EQ (selector (view, portType).getNumItems(), 0);
}

TEST (DeviceConnectionConfigurationView, TheFirstFillListsThePortsShowsTheChoicesAndReportsNothing)
{
    ScriptedDelegate delegate;
    delegate.selections[View::controlInput] = 1;
    delegate.selections[View::controlOutput] = 0;
    View view;
    view.setDelegate (&delegate);
    // Attaching a delegate asks nothing. Only reloadData asks.
    EXPECT_TRUE (delegate.calls.isEmpty());

    view.reloadData();

    // One fill asks for both port lists, then the three input selections, then the three output
    // selections, then canCommit once to set "Save".
    EXPECT_EQ (delegate.calls,
               juce::StringArray ({ "inputs",
                                    "outputs",
                                    "selection 0",
                                    "selection 2",
                                    "selection 4",
                                    "selection 1",
                                    "selection 3",
                                    "selection 5",
                                    "canCommit" }));

    auto& controlInput = selector (view, View::controlInput);
    // Item 99 is the "No port selected" placeholder, followed by a separator and the ports from id
    // 100 in list order.
    EXPECT_EQ (itemsOf (controlInput),
               juce::StringArray ({ "99 No port selected", "---", "100 Alpha", "101 Beta", "102 Gamma" }));
    // Selection 1 becomes id 100 + 1 = 101, "Beta".
    EXPECT_EQ (controlInput.getSelectedId(), 101);
    EXPECT_EQ (controlInput.getText(), "Beta");
    EXPECT_TRUE (controlInput.isEnabled());

    EXPECT_EQ (itemsOf (selector (view, View::controlOutput)),
               juce::StringArray ({ "99 No port selected", "---", "100 Out A", "101 Out B" }));
    // Selection 0 becomes id 100, "Out A".
    EXPECT_EQ (selector (view, View::controlOutput).getSelectedId(), 100);

    for (const auto portType : { View::monitor1Input, View::monitor2Input, View::monitor1Output, View::monitor2Output })
    {
        SCOPED_TRACE ((int) portType);
        // Selection -1 becomes the placeholder, id 99.
        EXPECT_EQ (selector (view, portType).getSelectedId(), 99);
        EXPECT_EQ (selector (view, portType).getText(), "No port selected");
        EXPECT_TRUE (selector (view, portType).isEnabled());
    }

    // Even after the loop has turned and run on, the first fill reports nothing.
    settle();
    MessageLoop::run (20);
    EXPECT_EQ (delegate.reports(), juce::StringArray());
}

TEST (DeviceConnectionConfigurationView, EveryRefillAfterTheFirstGivesEachSelectorOneDelayedReportOfItsFinalChoice)
{
    ScriptedDelegate delegate;
    delegate.selections[View::controlInput] = 1;
    View view;
    view.setDelegate (&delegate);
    view.reloadData();
    settle();
    // Clearing the record leaves only the three refills' calls.
    delegate.calls.clear();

    // Three refills before the message loop turns; the choices of the last count.
    view.reloadData();
    // Changed between refills. The reports must carry the values from the last fill: controlInput
    // 2 and monitor2Output 1.
    delegate.selections[View::controlInput] = 2;
    delegate.selections[View::monitor2Output] = 1;
    view.reloadData();
    delegate.canCommit = true;
    view.reloadData();
    // The reports are delayed, so none have come before the message loop turns.
    EXPECT_EQ (delegate.reports(), juce::StringArray());
    // Each refill asks canCommit synchronously, so the last one, which was allowed, has already
    // enabled "Save".
    EXPECT_TRUE (button (view, "Save").isEnabled());

    // The last answer before the reports decides the state of "Save" after them.
    delegate.canCommit = false;
    // Set before the reports arrive. Each report is followed by another canCommit question, so
    // "Save" ends disabled.
    settle();
    // One report per selector, not one per refill, in the inputs-then-outputs order of the fill,
    // with -1 where no port is chosen.
    EXPECT_EQ (delegate.reports(),
               juce::StringArray (
                   { "changed 0 2", "changed 2 -1", "changed 4 -1", "changed 1 -1", "changed 3 -1", "changed 5 1" }));
    EXPECT_FALSE (button (view, "Save").isEnabled());

    // Each report is followed by the question about "Save".
    const auto firstReport = delegate.calls.indexOf ("changed 0 2");
    ASSERT_GE (firstReport, 0);
    EXPECT_EQ (delegate.calls[firstReport + 1], "canCommit");

    // A further run brings no late duplicates: still six reports.
    MessageLoop::run (20);
    EXPECT_EQ (delegate.reports().size(), 6);
}

TEST (DeviceConnectionConfigurationView, AnEmptyListShowsNoPortsAvailableDisabledAndLaterReportsNoPort)
{
    ScriptedDelegate delegate;
    // With no outputs, the three output selectors are filled without asking their selections.
    delegate.outputs.clear();
    delegate.selections[View::controlInput] = 0;
    View view;
    view.setDelegate (&delegate);

    view.reloadData();

    EXPECT_FALSE (delegate.calls.contains ("selection 1"));
    EXPECT_FALSE (delegate.calls.contains ("selection 3"));
    EXPECT_FALSE (delegate.calls.contains ("selection 5"));

    for (const auto portType : { View::controlOutput, View::monitor1Output, View::monitor2Output })
    {
        SCOPED_TRACE ((int) portType);
        auto& box = selector (view, portType);
        // Only the one placeholder item, with no separator, and the selector disabled so nothing
        // can be picked.
        EXPECT_EQ (itemsOf (box), juce::StringArray ({ "99 No ports available" }));
        EXPECT_EQ (box.getSelectedId(), 99);
        EXPECT_EQ (box.getText(), "No ports available");
        EXPECT_FALSE (box.isEnabled());
    }

    // The inputs are unaffected.
    EXPECT_TRUE (selector (view, View::controlInput).isEnabled());
    // Selection 0 of the inputs is "Alpha", unaffected by the empty outputs.
    EXPECT_EQ (selector (view, View::controlInput).getText(), "Alpha");

    settle();
    // A first fill reports nothing, even with some selectors empty.
    EXPECT_EQ (delegate.reports(), juce::StringArray());

    // The second fill reports all six, and the selectors with no ports report -1.
    view.reloadData();
    settle();
    EXPECT_EQ (delegate.reports(),
               juce::StringArray (
                   { "changed 0 0", "changed 2 -1", "changed 4 -1", "changed 1 -1", "changed 3 -1", "changed 5 -1" }));
}

TEST (DeviceConnectionConfigurationView, TheUsersChoicesAreReportedAsPortIndexesAndSaveFollowsTheDelegate)
{
    ScriptedDelegate delegate;
    View view;
    view.setDelegate (&delegate);
    view.reloadData();
    settle();
    EXPECT_FALSE (button (view, "Save").isEnabled());

    struct Choice
    {
        PortType portType;
        int itemId;
        bool canCommit;
        const char* report;
    };

    // Item id to port index: 100 is 0, 99 (the placeholder) is -1, and 101 is 1. Each pick is
    // followed by a canCommit question whose answer sets "Save".
    const Choice choices[] = {
        { View::monitor1Input, 100, true, "changed 2 0" },  // the first listed port
        { View::monitor1Input, 99, false, "changed 2 -1" }, // "No port selected"
        { View::monitor2Output, 101, true, "changed 5 1" }, // the second output
        { View::controlOutput, 100, false, "changed 1 0" },
    };

    for (const auto& choice : choices)
    {
        SCOPED_TRACE (choice.report);
        delegate.calls.clear();
        delegate.canCommit = choice.canCommit;

        // What the selector's pop-up does with the user's pick.
        selector (view, choice.portType).setSelectedId (choice.itemId, juce::sendNotificationAsync);
        // The pick was posted asynchronously, as a user's pick would be, so the loop must turn
        // before the report arrives.
        settle();

        EXPECT_EQ (delegate.calls, juce::StringArray ({ choice.report, "canCommit" }));
        EXPECT_EQ (button (view, "Save").isEnabled(), choice.canCommit);
    }

    // Picking what is already shown is no change.
    delegate.calls.clear();
    // The last choice already selected 100 on controlOutput. A ComboBox sends no change when the
    // id stays the same, so the view reports nothing and asks nothing.
    selector (view, View::controlOutput).setSelectedId (100, juce::sendNotificationAsync);
    settle();
    EXPECT_EQ (delegate.calls, juce::StringArray());

    // A refill asks again.
    delegate.canCommit = true;
    // reloadData asks canCommit synchronously, so "Save" follows the answer without a loop turn.
    view.reloadData();
    EXPECT_TRUE (button (view, "Save").isEnabled());
    delegate.canCommit = false;
    view.reloadData();
    EXPECT_FALSE (button (view, "Save").isEnabled());
}

TEST (DeviceConnectionConfigurationView, TheButtonsGoToTheDelegate)
{
    ScriptedDelegate delegate;
    delegate.canCommit = true;
    View view;
    view.setDelegate (&delegate);
    view.reloadData();
    settle();
    delegate.calls.clear();

    // "Use Autodiscovery" reaches the delegate as a delete request, after "Save" as commit and
    // "Cancel" as cancel.
    click (button (view, "Save"));
    click (button (view, "Cancel"));
    click (button (view, "Use Autodiscovery"));

    EXPECT_EQ (delegate.calls, juce::StringArray ({ "commit", "cancel", "delete" }));
}

TEST (DeviceConnectionConfigurationView, WithoutADelegateNothingIsAskedOrReported)
{
    ScriptedDelegate delegate;
    delegate.canCommit = true;
    View view;
    view.setDelegate (&delegate);
    view.reloadData();
    settle();
    ASSERT_TRUE (button (view, "Save").isEnabled());

    // From here the view must not touch the delegate it had.
    view.setDelegate (nullptr);
    delegate.calls.clear();

    // Buttons and choices go nowhere.
    click (button (view, "Save"));
    click (button (view, "Cancel"));
    click (button (view, "Use Autodiscovery"));
    selector (view, View::controlInput).setSelectedId (101, juce::sendNotificationAsync);
    settle();
    EXPECT_EQ (delegate.calls, juce::StringArray());
    // With nobody to ask, "Save" keeps the state it had before.
    EXPECT_TRUE (button (view, "Save").isEnabled());

    // A refill shows empty lists, and its delayed reports go nowhere either.
    view.reloadData();
    // The delayed reports of this refill have no delegate to go to either.
    settle();
    EXPECT_EQ (delegate.calls, juce::StringArray());
    // Without a delegate a refill treats both port lists as empty and disables "Save".
    EXPECT_FALSE (button (view, "Save").isEnabled());

    for (const auto portType : allPortTypes)
    {
        SCOPED_TRACE ((int) portType);
        EXPECT_EQ (selector (view, portType).getText(), "No ports available");
        EXPECT_FALSE (selector (view, portType).isEnabled());
    }
}
