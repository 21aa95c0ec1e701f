// The shell's modal dialog window: what it reports for each way it ends, and
// who owns what.
#include "shell/DefaultDialogWindow.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
// A dialog on a plain component, presented, with the results it reports.
struct PresentedDialog
{
    // Presents a dialog around a 300 by 200 plain component and records each result its callback
    // reports.
    PresentedDialog()
    {
        content.setSize (300, 200);
        // The window is made with new and never deleted here. The tests expect the framework to
        // delete it once the dialog has ended.
        auto* created = new DefaultDialogWindow ("Title", &content, [this] (int result) { results.add (result); });
        window = created;
        created->presentAsync();
    }

    // Cancels any dialog a failed test left open and runs the posted messages, so its callback
    // reaches `results` while the fixture still exists.
    ~PresentedDialog()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        MessageLoop::runPosted();
    }

    juce::Component content;
    // A SafePointer turns null when the window is deleted, which is how the tests see the
    // framework delete it.
    juce::Component::SafePointer<DefaultDialogWindow> window;
    juce::Array<int> results;
};
} // namespace

TEST (DefaultDialogWindow, ShowsItsContentUnownedAtTheContentsSizeInTheMiddleOfTheScreen)
{
    PresentedDialog dialog;
    auto& window = *dialog.window;

    EXPECT_EQ (window.getName(), "Title");
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.isCurrentlyModal());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_FALSE (window.isResizable());
    EXPECT_EQ (window.getContentComponent(), &dialog.content);
    EXPECT_EQ (window.getContentComponent()->getBounds().getWidth(), 300);
    EXPECT_EQ (window.getContentComponent()->getBounds().getHeight(), 200);

    // The centre may differ from the user area's centre by one pixel, to allow for rounding when a
    // size is odd.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR (window.getBounds().getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR (window.getBounds().getCentreY(), screen.getCentreY(), 1);
}

TEST (DefaultDialogWindow, TheCloseButtonAndEscapeEndItWithTheCloseResult)
{
    struct Ending
    {
        const char* name;
        std::function<void (DefaultDialogWindow&)> end;
        int result;
    };

    // Each ending with the result the callback must get: 1 for the close button and for Escape,
    // the passed number for exitModalState, and 0 when the window is merely hidden.
    const Ending endings[] = {
        { "the close button", [] (DefaultDialogWindow& w) { w.userTriedToCloseWindow(); }, 1 },
        { "the Escape key",
          [] (DefaultDialogWindow& w) { w.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); },
          1 },
        { "an explicit result", [] (DefaultDialogWindow& w) { w.exitModalState (2); }, 2 },
        { "hidden by someone else", [] (DefaultDialogWindow& w) { w.setVisible (false); }, 0 },
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.name);
        PresentedDialog dialog;
        ASSERT_NE (dialog.window, nullptr);

        ending.end (*dialog.window);
        // The first run handles what the ending posted, and the second handles what that posted in
        // turn.
        ASSERT_TRUE (MessageLoop::runPosted());
        ASSERT_TRUE (MessageLoop::runPosted());

        EXPECT_EQ (dialog.results, juce::Array<int> ({ ending.result }));

        // The framework deleted the window after the callback; the content stays.
        EXPECT_EQ (dialog.window, nullptr);
        // The window never owned the content. After deletion the content is still alive as a
        // fixture member, with no parent.
        EXPECT_EQ (dialog.content.getParentComponent(), nullptr);
    }
}
