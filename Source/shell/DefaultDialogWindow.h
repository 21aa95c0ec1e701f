#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A fixed-size dialog with the system's title bar around a component it does
// not own. Shown modally, it hands its modal result to one callback, after
// which the framework deletes it. Its close button and the Escape key both
// end it with `closeResult`.
class DefaultDialogWindow : public juce::DialogWindow
{
public:
    using WindowDidCloseCallback = std::function<void (int modalResult)>;

    static constexpr int closeResult = 1;

    DefaultDialogWindow (const juce::String& title, juce::Component* unownedComponent, WindowDidCloseCallback callback);
    ~DefaultDialogWindow() override;

    // Enters the modal state, deleted when dismissed, and returns at once; the
    // callback runs when the modal state ends, however it ends.
    void presentAsync();

    void closeButtonPressed() override;

    // The framework would only hide the window, which ends the modal state as
    // if nothing had been chosen; Escape is the close button instead.
    bool escapeKeyPressed() override;

private:
    WindowDidCloseCallback callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultDialogWindow)
};
