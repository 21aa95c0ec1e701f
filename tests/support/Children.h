#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The direct children of `parent` that are a `Kind`, in their order.
template <typename Kind>
juce::Array<Kind*> childrenOf (juce::Component& parent)
{
    juce::Array<Kind*> found;

    for (auto* child : parent.getChildren())
        if (auto* kind = dynamic_cast<Kind*> (child))
            found.add (kind);

    return found;
}

// The first direct child of `parent` that is a `Kind` (and has that name, when
// one is given), or nullptr.
template <typename Kind>
Kind* childOf (juce::Component& parent, const juce::String& name = {})
{
    for (auto* kind : childrenOf<Kind> (parent))
        if (name.isEmpty() || kind->getName() == name)
            return kind;

    return nullptr;
}
