/*
 * Turns press, move, drag and release calls into mouse events handed to the window's peer; the
 * driver keeps the held button between calls and its own clock for event times.
 */
#include "support/MouseDriver.h"

MouseDriver::MouseDriver (juce::Component& windowContent)
    : content (windowContent), time (juce::Time::currentTimeMillis())
{
    // The content must already have a peer; without one send drops every event.
    jassert (content.getPeer() != nullptr);
}

void MouseDriver::send (juce::Component& target, juce::Point<int> position, juce::ModifierKeys mods)
{
    auto* peer = content.getPeer();

    if (peer == nullptr)
        return;

    const auto inPeer = peer->getComponent().getLocalPoint (&target, position).toFloat();
    // Each event comes 20 ms after the one before, so a press and its release are 20 ms apart.
    time += 20;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            inPeer,
                            mods,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            time);
}

void MouseDriver::moveTo (juce::Component& target, juce::Point<int> position) { send (target, position, buttonDown); }

void MouseDriver::press (juce::Component& target, juce::Point<int> position, juce::ModifierKeys button)
{
    // A move without buttons comes first, so the pointer is over the position before the button
    // goes down.
    send (target, position, 0);
    buttonDown = button;
    send (target, position, buttonDown);
}

void MouseDriver::dragTo (juce::Component& target, juce::Point<int> position)
{
    // A drag with no button held is sent with the left one.
    send (target, position, buttonDown.isAnyMouseButtonDown() ? buttonDown : juce::ModifierKeys::leftButtonModifier);
}

void MouseDriver::release (juce::Component& target, juce::Point<int> position)
{
    buttonDown = {};
    send (target, position, 0);
}

void MouseDriver::click (juce::Component& target)
{
    // A click may delete what was clicked, so the release is aimed at the window content.
    const auto inContent = content.getLocalPoint (&target, target.getLocalBounds().getCentre());
    press (content, inContent);
    release (content, inContent);
}

void MouseDriver::dragAndDrop (juce::Component& source,
                               juce::Component& target,
                               const juce::Array<juce::Point<int>>& path)
{
    press (source, source.getLocalBounds().getCentre());

    for (auto point : path)
        dragTo (target, point);

    // With an empty path the drop lands at the target's centre.
    release (target, path.isEmpty() ? target.getLocalBounds().getCentre() : path.getLast());
}
