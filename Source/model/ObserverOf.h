#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// Lets a view follow one handle on the state tree (such as `Device`): any number
// of property changes on the handle's own node become one later call of
// handleObservableDidChange on the message thread, so the view refreshes once
// per batch and never in the middle of one. Changes below the node (the stored
// ports) and children added, removed or moved do not count.
//
// T needs a static typeName() naming its node type, a public juce::ValueTree
// `state`, and a copy constructor that gives another handle on the same node.
//
// Nothing is delivered at construction: a view that wants its first picture
// calls its own handler. Destroying the observer drops a pending update.
template <typename T>
class ObserverOf : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    explicit ObserverOf (const T& wrapped) : value (wrapped) { value.state.addListener (this); }

    T& getObservable() { return value; }

    // Called after one or more property changes of the node; reads the current
    // values, no list of what changed is kept.
    virtual void handleObservableDidChange (T&) {}

private:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override
    {
        if (changed.hasType (T::typeName()))
            triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override { handleObservableDidChange (value); }

    // The observer's own handle. The listener registration belongs to it and
    // goes with it, before the bases cancel a pending update.
    T value;
};
