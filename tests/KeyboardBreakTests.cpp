/*
 * Checks that a KeyboardBreak turns each SIGINT raised in the process into one call of its
 * callback on the message thread, without stopping the message loop, and that destroying it
 * restores the SIGINT handler that was in place before it.
 */
#include "shell/KeyboardBreak.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
struct sigaction currentInterruptAction()
{
    struct sigaction action
    {
    };
    // With nullptr as the new action, sigaction only reads the current action and changes nothing.
    sigaction (SIGINT, nullptr, &action);
    return action;
}
} // namespace

TEST (KeyboardBreak, AnInterruptBecomesOneCallOnTheMessageThreadAndTheProcessLivesOn)
{
    int calls = 0;
    bool onMessageThread = false;

    KeyboardBreak keyboardBreak (
        [&]
        {
            ++calls;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

    ASSERT_EQ (raise (SIGINT), 0);
    // The callback has not run yet when raise returns; it runs only once the message loop is
    // pumped here.
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return calls == 1; }));
    EXPECT_TRUE (onMessageThread);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    // The next one is handled as well: the handler stays in place.
    ASSERT_EQ (raise (SIGINT), 0);
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return calls == 2; }));
}

TEST (KeyboardBreak, PutsTheFormerHandlerBack)
{
    const auto before = currentInterruptAction();

    {
        const KeyboardBreak keyboardBreak ([] {});
        EXPECT_NE (currentInterruptAction().sa_handler, before.sa_handler);
    }

    EXPECT_EQ (currentInterruptAction().sa_handler, before.sa_handler);
}
