#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pictures of a component painted off screen, and their comparison.
namespace ComponentImage
{
// The component and its children painted on a transparent image of its size.
juce::Image render (juce::Component& component);

// The same, painted over `background`.
juce::Image render (juce::Component& component, juce::Colour background);

// Whether every pixel of `a` is the same in `b` (which is at least as large).
bool same (const juce::Image& a, const juce::Image& b);
} // namespace ComponentImage
