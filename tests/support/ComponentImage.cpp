#include "support/ComponentImage.h"

namespace
{
juce::Image paint (juce::Component& component, const juce::Colour* background)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);

    if (background != nullptr)
        g.fillAll (*background);

    component.paintEntireComponent (g, false);
    return image;
}
} // namespace

namespace ComponentImage
{
juce::Image render (juce::Component& component) { return paint (component, nullptr); }

juce::Image render (juce::Component& component, juce::Colour background) { return paint (component, &background); }

bool same (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace ComponentImage
