/*
 * Wraps a component the dialog does not own in a modal window whose result reaches the caller's
 * callback.
 */
#include "DefaultDialogWindow.h"

DefaultDialogWindow::DefaultDialogWindow (const juce::String& title,
                                          juce::Component* unownedComponent,
                                          WindowDidCloseCallback callbackToUse)
    : juce::DialogWindow (title, juce::Colours::lightgrey, true, true), callback (std::move (callbackToUse))
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (unownedComponent, true);
    // This runs after setContentNonOwned has sized the window to its content, so the window is
    // centred at that size.
    centreWithSize (getWidth(), getHeight());
    setResizable (false, false);
}

DefaultDialogWindow::~DefaultDialogWindow() = default;

void DefaultDialogWindow::presentAsync()
{
    auto modalCallback = juce::ModalCallbackFunction::create (callback);
    // From here the callback lives only in the modal callback, and the window keeps no copy of it.
    callback = nullptr;
    enterModalState (true, modalCallback, true);
}

void DefaultDialogWindow::closeButtonPressed() { exitModalState (closeResult); }

bool DefaultDialogWindow::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}
