#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>

// Hands the terminal's keyboard interrupt (Ctrl-C, SIGINT) to the message
// thread as a call of `onBreak`, so that it goes through the same quit guard as
// the window's close button. The framework's own handler for it quits the
// application outright, in the middle of a firmware flash too; this one takes
// its place for its lifetime and puts it back afterwards.
//
// The signal handler only writes one byte to a pipe (the one thing it may
// safely do); the message loop watches the pipe's other end, in modal loops
// too, and calls `onBreak` there once per batch of interrupts.
class KeyboardBreak
{
public:
    explicit KeyboardBreak (std::function<void()> onBreak);
    ~KeyboardBreak();

private:
    void handleReadable();

    std::function<void()> onBreak;
    int pipeEnds[2] = { -1, -1 };
    struct sigaction previousAction
    {
    };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardBreak)
};
