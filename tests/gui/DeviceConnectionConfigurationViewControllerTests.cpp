// The port configuration dialog as its requester sees it: the controller made
// in shared ownership, a commit callback holding the second share, the dialog
// on screen, and the MIDI ports in memory, changed while the dialog is open.
#include "shell/DeviceConnectionConfigurationViewController.h"

#include "device/MidiPortAccess.h"
#include "doubles/InMemoryMidiPorts.h"
#include "support/ComponentImage.h"
#include "support/JucePrinters.h"
#include "support/MessageLoop.h"
#include "support/StderrCapture.h"
#include "support/Traces.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Controller = DeviceConnectionConfigurationViewController;
using Config = Device::ConnectionConfiguration;
using PortDescriptor = Config::PortDescriptor;
using View = DeviceConnectionConfigurationView;
using PortType = View::PortType;

// Builds a device info from a display name and a sequencer-style identifier.
juce::MidiDeviceInfo port (const char* name, const char* identifier) { return { name, identifier }; }

// Uses the same name and identifier for the input and the output of a pair, matching how the
// fixture's in-memory ports list each device.
PortDescriptor pair (const char* name, const char* identifier)
{
    return { port (name, identifier), port (name, identifier) };
}

// The controller's three pairs, as the stored configuration names them.
Config storedConfiguration()
{
    // The identifiers match ports the fixture adds. A dialog opened with this configuration
    // therefore finds every port by identifier. `monitor1` and `monitor2` are optional, which is
    // why other tests reach them with `->`.
    Config config;
    config.control = pair ("Quorvel One MIDI 3", "24:2");
    config.monitor1 = pair ("Quorvel One MIDI 1", "24:0");
    config.monitor2 = pair ("Quorvel One MIDI 2", "24:1");
    return config;
}

juce::String describe (const juce::MidiDeviceInfo& info) { return info.name + " (" + info.identifier + ")"; }

// An absent optional descriptor reads as "<role> absent", so a missing monitor pair still shows in
// a compared line.
juce::String describe (const char* role, const std::optional<PortDescriptor>& descriptor)
{
    if (! descriptor.has_value())
        return juce::String (role) + " absent";

    return juce::String (role) + " in " + describe (descriptor->inputPort) + " out "
        + describe (descriptor->outputPort);
}

// A configuration in one line, so that a difference shows where it is.
juce::String describe (const std::optional<Config>& config)
{
    // "none" is what the tests expect for any commit that carries no configuration.
    if (! config.has_value())
        return "none";

    return describe ("control", config->control) + "; " + describe ("monitor1", config->monitor1) + "; "
        + describe ("monitor2", config->monitor2);
}

// Collects the view's combo boxes in child order and indexes them by PortType. This relies on the
// view adding its six selectors in PortType order, 0 to 5.
juce::ComboBox& selector (View& view, PortType portType)
{
    juce::Array<juce::ComboBox*> boxes;

    for (auto* child : view.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            boxes.add (box);

    return *boxes[portType];
}

// If several buttons carry the text, the last one found wins. The jassert only stops debug builds.
juce::TextButton& button (View& view, const juce::String& text)
{
    juce::TextButton* found = nullptr;

    for (auto* child : view.getChildren())
        if (auto* candidate = dynamic_cast<juce::TextButton*> (child))
            if (candidate->getButtonText() == text)
                found = candidate;

    jassert (found != nullptr);
    return *found;
}

// Reads items by index, so the placeholder item comes first, as the expected lists show.
juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}

// presentModal hands back no window, so the dialog is looked up among the modal components. The
// first DialogWindow found is taken.
juce::DialogWindow* findDialog()
{
    auto* modal = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (modal->getModalComponent (i)))
            return dialog;

    return nullptr;
}

// Turns the message loop until what was posted so far, and what that posted, has run.
void settle()
{
    // Two rounds are needed because a handler run in the first round may post the selector reports
    // or the deletion that the tests then check.
    ASSERT_TRUE (MessageLoop::runPosted());
    ASSERT_TRUE (MessageLoop::runPosted());
}

// Plays the requester: makes the controller in shared ownership, hands it a
// commit callback that holds the second share and lets its own share go. The
// MIDI ports are in memory: an input and an output for each pair of the
// controller, and the system's through port.
struct PortDialog
{
    // A snapshot taken inside the commit callback, while the controller and window are still in
    // the middle of closing.
    struct Commit
    {
        bool userCancelled;
        std::optional<Config> config;
        // use_count of the share captured by the callback. 1 means that capture is the
        // controller's last owner.
        long sharesOfController; // while the callback runs
        bool windowExists;
        bool viewInWindow;
    };

    // The listing order gives the item IDs. The through port is item 100, and MIDI 1, 2 and 3 are
    // items 101, 102 and 103.
    PortDialog()
    {
        ports.addPort ("Midi Through Port-0", "14:0");
        ports.addPort ("Quorvel One MIDI 1", "24:0");
        ports.addPort ("Quorvel One MIDI 2", "24:1");
        ports.addPort ("Quorvel One MIDI 3", "24:2");
    }

    // Runs before the members go. A callback that captured `this` thus lands while `commits` and
    // `window` still exist.
    ~PortDialog()
    {
        // A test that failed half-way leaves the dialog open.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        MessageLoop::runPosted();
    }

    // The stored configuration, and then `beforePresenting`, act on the controller before any view
    // is on screen.
    void open (std::optional<Config> stored = {},
               Controller::Refresh refresh = Controller::Refresh::byCaller,
               std::function<void (Controller&)> beforePresenting = {})
    {
        // Not make_shared: the controller's memory goes with it, not with the
        // last weak reference, so that the sanitizer sees any use after it.
        auto created = std::shared_ptr<Controller> (new Controller (refresh));

        if (stored.has_value())
            created->setConnectionConfiguration (*stored);

        if (beforePresenting)
            beforePresenting (*created);

        // The fixture keeps only a weak reference. Once open returns and `created` goes out of
        // scope, the callback's capture is the only share left.
        controller = created;
        // The lambda copies `created`, so the controller lives at least until the callback object
        // is destroyed after the commit.
        created->presentModal (
            [this, created] (bool userCancelled, std::optional<Config> config)
            {
                commits.push_back ({ userCancelled,
                                     std::move (config),
                                     created.use_count(),
                                     window != nullptr,
                                     window != nullptr && window->getContentComponent() == viewWhileOpen });
            });

        // Looked up straight after presentModal, so the dialog must already be modal by the time
        // the call returns. The ASSERT only leaves open, not the test.
        window = findDialog();
        ASSERT_NE (window, nullptr);
        // Remembered so that a commit can tell whether the window still shows the very view it
        // opened with.
        viewWhileOpen = window->getContentComponent();
    }

    View& view() { return *dynamic_cast<View*> (window->getContentComponent()); }

    // Drives a refresh by hand for controllers made with Refresh::byCaller. It locks the weak
    // reference, so the controller must still be alive.
    void tick() { controller.lock()->timerCallback(); }

    void choose (PortType portType, int itemId)
    {
        // The change notification is asynchronous, so the view's handler, and its trace, only run
        // during settle.
        selector (view(), portType).setSelectedId (itemId, juce::sendNotificationAsync);
        settle();
    }

    void click (const juce::String& text)
    {
        // triggerClick does not run the handler at once, so settle is needed. Tests that need the
        // close to happen synchronously call onClick directly.
        button (view(), text).triggerClick();
        settle();
    }

    InMemoryMidiPorts ports;
    // Puts the in-memory ports in use for the fixture's lifetime. Declared after `ports`, so it is
    // destroyed before them.
    MidiPortAccess::ScopedUse portsInUse{ ports };
    // Weak, so the fixture never prolongs the controller's life. expired() then shows when the
    // controller has gone.
    std::weak_ptr<Controller> controller;
    juce::Component::SafePointer<juce::DialogWindow> window;
    juce::Component* viewWhileOpen = nullptr;
    std::vector<Commit> commits;
};
} // namespace

TEST (PortConfigurationDialog, WithoutAStoredChoiceSaveWaitsForAllSixPorts)
{
    PortDialog dialog;
    dialog.open();

    EXPECT_EQ (dialog.window->getName(), "Port Configuration");
    EXPECT_TRUE (dialog.window->isOnDesktop());
    EXPECT_TRUE (dialog.window->isCurrentlyModal());
    EXPECT_TRUE (dialog.window->isUsingNativeTitleBar());
    EXPECT_FALSE (dialog.window->isResizable());
    EXPECT_EQ (dialog.view().getBounds().getWidth(), 450);
    EXPECT_EQ (dialog.view().getBounds().getHeight(), 480);

    // Casts 0 to 5 to PortType to visit all six selectors.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (selector (dialog.view(), (PortType) i).getText(), "No port selected");

    EXPECT_EQ (itemTexts (selector (dialog.view(), View::controlInput)),
               juce::StringArray ({ "No port selected",
                                    "Midi Through Port-0",
                                    "Quorvel One MIDI 1",
                                    "Quorvel One MIDI 2",
                                    "Quorvel One MIDI 3" }));

    // Item 103 is the fourth port: the controller's pair 3.
    const std::pair<PortType, int> choices[] = { { View::controlInput, 103 },  { View::controlOutput, 103 },
                                                 { View::monitor1Input, 101 }, { View::monitor1Output, 101 },
                                                 { View::monitor2Input, 102 }, { View::monitor2Output, 102 } };

    // Save is checked before each choice, so it must stay disabled until the sixth selector has a
    // port.
    for (const auto& [portType, itemId] : choices)
    {
        EXPECT_FALSE (button (dialog.view(), "Save").isEnabled());
        dialog.choose (portType, itemId);
    }

    EXPECT_TRUE (button (dialog.view(), "Save").isEnabled());
    dialog.click ("Save");

    ASSERT_EQ (dialog.commits.size(), 1u);
    EXPECT_FALSE (dialog.commits[0].userCancelled);
    // Items 103, 101 and 102 are the ports of storedConfiguration, so the commit must equal it.
    EXPECT_EQ (describe (dialog.commits[0].config), describe (storedConfiguration()));
}

TEST (PortConfigurationDialog, AStoredChoiceWhosePortsArePresentIsShownAndSavedUnchanged)
{
    PortDialog dialog;
    StderrCapture capture;
    dialog.open (storedConfiguration());

    const std::pair<PortType, const char*> shown[] = {
        { View::controlInput, "Quorvel One MIDI 3" },  { View::controlOutput, "Quorvel One MIDI 3" },
        { View::monitor1Input, "Quorvel One MIDI 1" }, { View::monitor1Output, "Quorvel One MIDI 1" },
        { View::monitor2Input, "Quorvel One MIDI 2" }, { View::monitor2Output, "Quorvel One MIDI 2" },
    };

    for (const auto& [portType, name] : shown)
        EXPECT_EQ (selector (dialog.view(), portType).getText(), name);

    EXPECT_TRUE (button (dialog.view(), "Save").isEnabled());

    // The first fill reports no choices of its own.
    settle();
    EXPECT_EQ (applicationTraces (capture), juce::StringArray());

    // A picture for people: the dialog with the controller's ports chosen.
    const auto folder = juce::File (QUORVEL_TEST_OUTPUT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("port-configuration-dialog.png");
    EXPECT_TRUE (ComponentImage::writePng (ComponentImage::render (dialog.view()), file));

    dialog.click ("Save");

    ASSERT_EQ (dialog.commits.size(), 1u);
    EXPECT_FALSE (dialog.commits[0].userCancelled);
    EXPECT_EQ (describe (dialog.commits[0].config), describe (storedConfiguration()));
}

TEST (PortConfigurationDialog, TheIdentifierDecidesBetweenPortsOfTheSameName)
{
    PortDialog dialog;
    // Listed fifth, so it becomes item 104.
    dialog.ports.addPort ("Quorvel One MIDI 3", "28:2"); // a second controller

    auto stored = storedConfiguration();
    stored.control.inputPort = port ("Quorvel One MIDI 3", "28:2");
    // The input matches 28:2 by identifier and gets item 104. The output's identifier is not
    // listed, and the expected 103 is the first port of that name, 24:2.
    stored.control.outputPort = port ("Quorvel One MIDI 3", "99:9"); // gone; the name is listed twice
    dialog.open (stored);

    EXPECT_EQ (selector (dialog.view(), View::controlInput).getSelectedId(), 104);
    EXPECT_EQ (selector (dialog.view(), View::controlOutput).getSelectedId(), 103);
}

TEST (PortConfigurationDialog, APortFoundByNameOnlyKeepsItsStoredIdentifierUntilItsSelectorReports)
{
    auto stored = storedConfiguration();
    // 20:0 is not listed, so only the name finds the selector's port, MIDI 1 at 24:0.
    stored.monitor1->inputPort = port ("Quorvel One MIDI 1", "20:0"); // the controller was plugged in elsewhere

    // Saved at once, the stored identifier stays.
    {
        PortDialog dialog;
        dialog.open (stored);
        EXPECT_EQ (selector (dialog.view(), View::monitor1Input).getText(), "Quorvel One MIDI 1");
        EXPECT_TRUE (button (dialog.view(), "Save").isEnabled());
        dialog.click ("Save");

        ASSERT_EQ (dialog.commits.size(), 1u);
        // The commit equals `stored` and keeps 20:0, because the selector never reported the
        // listed port.
        EXPECT_EQ (describe (dialog.commits[0].config), describe (stored));
    }

    // A refill (here for a new output) makes every selector report its port
    // again, and the port takes the listed identifier.
    PortDialog dialog;
    dialog.open (stored);
    settle();
    // A new output changes the lists. The tick refills the view and every selector reports its
    // port, so monitor1's input becomes 24:0.
    dialog.ports.addOutput ("Synth", "32:0");
    dialog.tick();
    settle();
    dialog.click ("Save");

    ASSERT_EQ (dialog.commits.size(), 1u);
    EXPECT_EQ (describe (dialog.commits[0].config), describe (storedConfiguration()));
}

TEST (PortConfigurationDialog, AListThatChangesOnlyOnTheOutputSideRefillsTheViewAtTheNextTick)
{
    PortDialog dialog;
    StderrCapture capture;
    dialog.open (storedConfiguration());
    settle();

    // Unchanged lists: no refill, so no delayed reports.
    dialog.tick();
    settle();
    EXPECT_EQ (applicationTraces (capture), juce::StringArray());

    dialog.ports.addOutput ("Synth", "32:0");
    dialog.tick();

    // The refill happens during the tick, before any settle. It adds Synth only to output
    // selectors and keeps each selection.
    EXPECT_TRUE (itemTexts (selector (dialog.view(), View::monitor2Output)).contains ("Synth"));
    EXPECT_FALSE (itemTexts (selector (dialog.view(), View::monitor2Input)).contains ("Synth"));
    EXPECT_EQ (selector (dialog.view(), View::monitor2Output).getText(), "Quorvel One MIDI 2");

    // Each selector reports its port once after the refill.
    settle();
    // Input selectors (0, 2, 4) report before the output selectors (1, 3, 5).
    EXPECT_EQ (applicationTraces (capture),
               juce::StringArray ({ "portType: 0 port: Quorvel One MIDI 3 (24:2)",
                                    "portType: 2 port: Quorvel One MIDI 1 (24:0)",
                                    "portType: 4 port: Quorvel One MIDI 2 (24:1)",
                                    "portType: 1 port: Quorvel One MIDI 3 (24:2)",
                                    "portType: 3 port: Quorvel One MIDI 1 (24:0)",
                                    "portType: 5 port: Quorvel One MIDI 2 (24:1)" }));
}

TEST (PortConfigurationDialog, APortThatGoesAwayStaysChosenAndCanBeSaved)
{
    PortDialog dialog;
    StderrCapture capture;
    dialog.open (storedConfiguration());
    settle();

    // Removes both the input and the output of MIDI 1.
    dialog.ports.removeDevice ("24:0");
    dialog.tick();
    settle();

    EXPECT_EQ (selector (dialog.view(), View::monitor1Input).getText(), "No port selected");
    EXPECT_EQ (selector (dialog.view(), View::monitor1Output).getText(), "No port selected");
    // monitor1's two selectors show the placeholder and report index -1. The commit still carries
    // 24:0, because the chosen port is kept.
    EXPECT_EQ (applicationTraces (capture),
               juce::StringArray ({ "portType: 0 port: Quorvel One MIDI 3 (24:2)",
                                    "invalid port index: -1",
                                    "portType: 4 port: Quorvel One MIDI 2 (24:1)",
                                    "portType: 1 port: Quorvel One MIDI 3 (24:2)",
                                    "invalid port index: -1",
                                    "portType: 5 port: Quorvel One MIDI 2 (24:1)" }));
    EXPECT_TRUE (button (dialog.view(), "Save").isEnabled());

    dialog.click ("Save");
    ASSERT_EQ (dialog.commits.size(), 1u);
    EXPECT_EQ (describe (dialog.commits[0].config), describe (storedConfiguration()));
}

TEST (PortConfigurationDialog, AChoiceIsTracedWithThePortTypeAndNoPortSelectedKeepsThePort)
{
    PortDialog dialog;
    StderrCapture capture;
    dialog.open (storedConfiguration());
    settle();

    // Item 100 is the through port, the first one listed.
    dialog.choose (View::monitor2Output, 100);
    // The placeholder is traced as index -1. The selector shows it, but the committed control pair
    // stays unchanged.
    dialog.choose (View::controlInput, View::placeholderItemId);

    EXPECT_EQ (applicationTraces (capture),
               juce::StringArray ({ "portType: 5 port: Midi Through Port-0 (14:0)", "invalid port index: -1" }));
    EXPECT_EQ (selector (dialog.view(), View::controlInput).getText(), "No port selected");
    EXPECT_TRUE (button (dialog.view(), "Save").isEnabled());

    dialog.click ("Save");

    auto expected = storedConfiguration();
    expected.monitor2->outputPort = port ("Midi Through Port-0", "14:0");
    ASSERT_EQ (dialog.commits.size(), 1u);
    EXPECT_EQ (describe (dialog.commits[0].config), describe (expected));
}

TEST (PortConfigurationDialog, EmptyPortListsDisableSave)
{
    PortDialog dialog;
    // Leaves only the input Keyboard. Every output list is empty, and no stored port is listed
    // anymore.
    dialog.ports.removeDevice ("14:0");
    dialog.ports.removeDevice ("24:0");
    dialog.ports.removeDevice ("24:1");
    dialog.ports.removeDevice ("24:2");
    dialog.ports.addInput ("Keyboard", "40:0");
    dialog.open (storedConfiguration());

    EXPECT_EQ (selector (dialog.view(), View::controlOutput).getText(), "No ports available");
    EXPECT_EQ (selector (dialog.view(), View::controlInput).getText(), "No port selected");
    EXPECT_FALSE (button (dialog.view(), "Save").isEnabled());

    // One output makes Save available again after a tick. The stored ports count as chosen even
    // though they are not listed.
    dialog.ports.addOutput ("Synth", "32:0");
    dialog.tick();
    settle();
    EXPECT_TRUE (button (dialog.view(), "Save").isEnabled());
}

// Every way the dialog can end reaches the requester exactly once: only "Save"
// commits the ports, "Use Autodiscovery" asks for none, everything else is a
// cancel.
TEST (PortConfigurationDialog, EveryEndingReachesTheCommitCallbackOnceWithItsOutcome)
{
    struct Ending
    {
        const char* name;
        bool stored; // with a stored configuration "Save" is enabled
        std::function<void (PortDialog&)> end;
        bool userCancelled;
        bool committed;
    };

    // Makes an ending that clicks the button with the given text and settles.
    const auto click = [] (const char* text) { return [text] (PortDialog& d) { d.click (text); }; };

    // Only Save commits a configuration. Use Autodiscovery is not a cancel but commits none, even
    // when Save is disabled. Every other ending is a cancel.
    const Ending endings[] = {
        { "Save", true, click ("Save"), false, true },
        { "Cancel", true, click ("Cancel"), true, false },
        { "Use Autodiscovery", true, click ("Use Autodiscovery"), false, false },
        { "Use Autodiscovery with Save disabled", false, click ("Use Autodiscovery"), false, false },
        { "the close button", true, [] (PortDialog& d) { d.window->userTriedToCloseWindow(); }, true, false },
        { "the Escape key",
          true,
          [] (PortDialog& d) { d.window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); },
          true,
          false },
        { "the window hidden", true, [] (PortDialog& d) { d.window->setVisible (false); }, true, false },
        { "every modal dialog cancelled",
          true,
          [] (PortDialog&) { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); },
          true,
          false },
        { "a result of nobody's", true, [] (PortDialog& d) { d.window->exitModalState (7); }, true, false },
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.name);
        PortDialog dialog;
        // Without a stored configuration, Save starts disabled, which the next line asserts.
        dialog.open (ending.stored ? std::optional<Config> (storedConfiguration()) : std::nullopt);
        ASSERT_EQ (button (dialog.view(), "Save").isEnabled(), ending.stored);

        ending.end (dialog);
        settle();

        ASSERT_EQ (dialog.commits.size(), 1u);
        EXPECT_EQ (dialog.commits[0].userCancelled, ending.userCancelled);
        EXPECT_EQ (describe (dialog.commits[0].config),
                   ending.committed ? describe (storedConfiguration()) : juce::String ("none"));

        // The dialog is gone with its controller, and nothing else follows.
        EXPECT_TRUE (dialog.controller.expired());
        EXPECT_EQ (dialog.window, nullptr);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        // Gives late messages 20 ms to arrive. None may add a second commit.
        MessageLoop::run (20);
        EXPECT_EQ (dialog.commits.size(), 1u);
    }
}

TEST (PortConfigurationDialog, TheControllerViewAndWindowLiveUntilTheCommitCallbackHasReturned)
{
    PortDialog dialog;
    dialog.open (storedConfiguration());

    // Watches the view go: it goes with the controller.
    struct Watcher : juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component&) override
        {
            commitsWhenDeleted = (int) dialog.commits.size();
            windowExistedWhenDeleted = dialog.window != nullptr;
        }

        explicit Watcher (PortDialog& d) : dialog (d) {}
        PortDialog& dialog;
        int commitsWhenDeleted = -1;
        bool windowExistedWhenDeleted = false;
    } watcher (dialog);
    dialog.view().addComponentListener (&watcher);

    dialog.click ("Cancel");

    ASSERT_EQ (dialog.commits.size(), 1u);
    const auto& commit = dialog.commits[0];
    // During the commit, the callback's capture is the last owner of the controller.
    EXPECT_EQ (commit.sharesOfController, 1); // the callback's own share, the last one
    EXPECT_TRUE (commit.windowExists);
    EXPECT_TRUE (commit.viewInWindow);

    // The controller, and with it the view, went at the end of the close
    // handler, before the framework deleted the window.
    EXPECT_EQ (watcher.commitsWhenDeleted, 1);
    EXPECT_TRUE (watcher.windowExistedWhenDeleted);
    EXPECT_TRUE (dialog.controller.expired());
    EXPECT_EQ (dialog.window, nullptr);
}

TEST (PortConfigurationDialog, ARefillStillPendingWhenTheDialogClosesReachesNoController)
{
    PortDialog dialog;
    StderrCapture capture;
    dialog.open (storedConfiguration());
    settle();

    // "Save" ends the modal state; the refill's delayed reports are queued after
    // the close handler.
    button (dialog.view(), "Save").onClick();
    dialog.ports.addOutput ("Synth", "32:0");
    dialog.tick();
    settle();
    MessageLoop::run (20);

    ASSERT_EQ (dialog.commits.size(), 1u);
    EXPECT_EQ (describe (dialog.commits[0].config), describe (storedConfiguration()));
    EXPECT_TRUE (dialog.controller.expired());
    // No traces: the queued reports reached no controller.
    EXPECT_EQ (applicationTraces (capture), juce::StringArray());
}

TEST (PortConfigurationDialog, AControllerKeptBeyondTheCloseHearsNothingFromItsView)
{
    PortDialog dialog;
    StderrCapture capture;
    dialog.open (storedConfiguration());
    settle();
    // An extra share keeps the controller alive past the close.
    const auto kept = dialog.controller.lock();

    button (dialog.view(), "Save").onClick();
    dialog.ports.addOutput ("Synth", "32:0");
    dialog.tick();
    settle();
    ASSERT_EQ (dialog.commits.size(), 1u);
    EXPECT_EQ (dialog.window, nullptr);

    // Its refreshes go on, into a view without a delegate.
    dialog.ports.addOutput ("Drum Machine", "33:0");
    // The view has no delegate anymore, so this refill yields no traces and no further commit.
    kept->timerCallback();
    settle();

    EXPECT_EQ (applicationTraces (capture), juce::StringArray());
    EXPECT_EQ (dialog.commits.size(), 1u);
}

TEST (PortConfigurationDialog, TheControllersOwnTimerRefreshesTheListsAndStopsWithTheController)
{
    PortDialog dialog;
    // The controller runs its own one-second timer instead of waiting for ticks.
    dialog.open (storedConfiguration(), Controller::Refresh::everySecond);
    dialog.ports.addInput ("Keyboard", "40:0");

    // Waits up to 10000 ms for the timer to list the new input.
    EXPECT_TRUE (MessageLoop::runUntil (
        [&] { return itemTexts (selector (dialog.view(), View::controlInput)).contains ("Keyboard"); },
        10000));

    dialog.click ("Cancel");
    ASSERT_EQ (dialog.commits.size(), 1u);
    EXPECT_TRUE (dialog.controller.expired());

    // Long enough for a tick: none may reach the controller that is gone.
    dialog.ports.addInput ("Pads", "41:0");
    // 1500 ms spans more than one timer period.
    MessageLoop::run (1500);
    EXPECT_EQ (dialog.commits.size(), 1u);
}

TEST (PortConfigurationDialog, ARefreshBeforeTheDialogIsPresentedDoesNotLeaveItEmpty)
{
    PortDialog dialog;
    // The refresh runs before presentModal, and the stored choice must still be shown afterwards.
    dialog.open (storedConfiguration(), Controller::Refresh::byCaller, [] (Controller& c) { c.timerCallback(); });

    EXPECT_EQ (selector (dialog.view(), View::controlInput).getText(), "Quorvel One MIDI 3");
    EXPECT_TRUE (button (dialog.view(), "Save").isEnabled());
}

// A requester whose commit callback holds no share, and which drops its own
// while the dialog is open, still hears of it once, as a cancel.
TEST (PortConfigurationDialog, AControllerDestroyedWhileItsDialogIsOpenEndsItAsCancelled)
{
    // Only MIDI 3 is listed. No PortDialog fixture is used, because its callback holds a share.
    InMemoryMidiPorts ports;
    MidiPortAccess::ScopedUse portsInUse (ports);
    ports.addPort ("Quorvel One MIDI 3", "24:2");

    std::vector<std::pair<bool, std::optional<Config>>> commits;
    auto controller = std::make_shared<Controller> (Controller::Refresh::byCaller);
    controller->setConnectionConfiguration (storedConfiguration());
    // The callback captures by reference and holds no share, so `controller` is the only owner.
    controller->presentModal ([&] (bool userCancelled, std::optional<Config> config)
                              { commits.emplace_back (userCancelled, std::move (config)); });
    juce::Component::SafePointer<juce::DialogWindow> window (findDialog());
    ASSERT_NE (window, nullptr);

    // Dropping the only share destroys the controller. The single cancelled commit arrives during
    // the reset, and the window is already gone afterwards.
    controller.reset();

    ASSERT_EQ (commits.size(), 1u);
    EXPECT_TRUE (commits[0].first);
    EXPECT_FALSE (commits[0].second.has_value());
    EXPECT_EQ (window, nullptr);

    // Nothing may follow: there is still one commit and no modal component left.
    settle();
    MessageLoop::run (20);
    EXPECT_EQ (commits.size(), 1u);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
