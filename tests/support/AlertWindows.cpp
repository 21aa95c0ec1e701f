/*
 * Finds the visible alert windows among the top-level windows, then either reads back what each
 * shows or closes them all. It runs on the message thread only.
 */
#include "support/AlertWindows.h"

namespace
{
std::vector<juce::AlertWindow*> alertWindowsOnScreen()
{
    std::vector<juce::AlertWindow*> windows;

    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (window->isVisible())
                windows.push_back (window);

    return windows;
}
} // namespace

namespace AlertWindows
{
std::vector<Shown> shown()
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<Shown> boxes;

    // The box reads "<title>. <message>" out to assistive technology as its
    // description.
    for (auto* window : alertWindowsOnScreen())
    {
        const auto title = window->getName();
        auto message = window->getDescription();

        // The prefix is stripped only when present: a title "Error" with a description "Error.
        // Port busy" gives the message "Port busy"; any other description is kept whole.
        if (message.startsWith (title + ". "))
            message = message.substring (title.length() + 2);

        boxes.push_back ({ title, message });
    }

    return boxes;
}

void dismissAll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* window : alertWindowsOnScreen())
        window->exitModalState (1);
}
} // namespace AlertWindows
