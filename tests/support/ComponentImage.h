#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pictures of a component painted off screen, their comparison, and files of them.
namespace ComponentImage
{
// The component and its children painted on a transparent image of its size.
juce::Image render (juce::Component& component);

// The same, painted over `background`.
juce::Image render (juce::Component& component, juce::Colour background);

// Whether every pixel of `a` is the same in `b` (which is at least as large).
bool same (const juce::Image& a, const juce::Image& b);

// How many pixels of `a` differ in `b` (which is at least as large).
int countDifferences (const juce::Image& a, const juce::Image& b);

// Whether the two colours' red, green and blue are each within `tolerance`
// (rounding in blending and drawing) of one another; alpha is not compared.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2);

// How many pixels of `image` are near `colour`.
int countNear (const juce::Image& image, juce::Colour colour, int tolerance = 2);

// Writes `image` to `file` as a PNG, replacing what was there (and making its
// folder when there is none); returns whether it was written.
bool writePng (const juce::Image& image, const juce::File& file);
} // namespace ComponentImage
