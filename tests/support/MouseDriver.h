#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Plays mouse gestures into a component that sits in a real window, through the
// window's peer, so that they take the framework's own delivery path (mouse
// capture, listeners, enter and exit). Positions are given in the coordinates of
// the component they are aimed at. Event times advance by a few milliseconds a
// step, so a press and release without movement count as a click.
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& windowContent);

    void moveTo (juce::Component& target, juce::Point<int> position);
    // Presses the left button, or the one given (`juce::ModifierKeys::rightButtonModifier`).
    void press (juce::Component& target,
                juce::Point<int> position,
                juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Component& target, juce::Point<int> position);
    void release (juce::Component& target, juce::Point<int> position);

    // Press and release at the centre of `target`.
    void click (juce::Component& target);

    // Press at the centre of `source`, drag through `path` (positions in `target`) and
    // release at the last point.
    void dragAndDrop (juce::Component& source, juce::Component& target, const juce::Array<juce::Point<int>>& path);

private:
    void send (juce::Component& target, juce::Point<int> position, juce::ModifierKeys mods);

    juce::Component& content;
    juce::int64 time;
    juce::ModifierKeys buttonDown;
};
