/*
 * Paints a component off screen into an ARGB image of its own size, optionally over a background
 * fill. It compares such images pixel by pixel, either exactly or within a per-channel tolerance,
 * and saves them as PNG.
 */
#include "support/ComponentImage.h"

namespace
{
juce::Image paint (juce::Component& component, const juce::Colour* background)
{
    // The image starts cleared to transparent, so without a background every pixel the component
    // leaves unpainted stays fully transparent.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);

    if (background != nullptr)
        g.fillAll (*background);

    // Passing false keeps the component's own alpha applied to what it paints.
    component.paintEntireComponent (g, false);
    return image;
}
} // namespace

namespace ComponentImage
{
juce::Image render (juce::Component& component) { return paint (component, nullptr); }

juce::Image render (juce::Component& component, juce::Colour background) { return paint (component, &background); }

bool same (const juce::Image& a, const juce::Image& b) { return countDifferences (a, b) == 0; }

int countDifferences (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    // Only a's area is visited, so any pixels of b beyond a's width or height are never counted.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return count;
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    // With (10, 20, 30) against (12, 19, 33) and tolerance 2, red and green pass, but blue differs
    // by 3, so the colours are not near.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

int countNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return count;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The build's test-output folder is made by the first picture written to it.
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the old file is deleted first; otherwise a
    // longer earlier picture would leave its tail behind.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, stream))
        return false;

    stream.flush();
    // The status is read after the flush, so a write that fails while flushing still returns
    // false.
    return stream.getStatus().wasOk();
}
} // namespace ComponentImage
