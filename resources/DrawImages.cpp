// Draws the application's embedded images and writes them as PNG files (8-bit
// RGBA) into the folder given as the first argument, the resources folder when
// none is given. Built only on request:
//
//     cmake --build build/test --target QuorvelDrawImages && build/test/QuorvelDrawImages
//
// Every shape here is drawn from plain geometry; the files are made by nothing else.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace
{
const juce::Colour white = juce::Colours::white;
const juce::Colour black = juce::Colours::black;

using Painter = std::function<void (juce::Graphics&, float width, float height)>;

bool write (const juce::File& folder, const juce::String& fileName, int width, int height, const Painter& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);

    {
        juce::Graphics g (image);
        paint (g, (float) width, (float) height);
    }

    const auto file = folder.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }

    std::printf ("%s %d x %d\n", file.getFullPathName().toRawUTF8(), width, height);
    return true;
}

juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

//==============================================================================
// The controller's mark: a "Q" ring whose tail runs out at the lower right,
// standing on a "1" (a stem with a short flag and a foot), inside the portrait
// outline of the controller's body. `area` is a 29 x 40 box scaled as a whole.
void drawMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto sx = area.getWidth() / 29.0f;
    const auto sy = area.getHeight() / 40.0f;
    const auto s = juce::jmin (sx, sy);
    const auto t = juce::AffineTransform::scale (sx, sy).translated (area.getX(), area.getY());

    juce::Path body;
    body.addRoundedRectangle (1.5f, 1.5f, 26.0f, 37.0f, 5.0f);

    juce::Path ring;
    ring.addEllipse (7.0f, 5.0f, 15.0f, 15.0f);

    juce::Path tail;
    tail.startNewSubPath (17.0f, 16.0f);
    tail.lineTo (21.5f, 21.0f);

    juce::Path one;
    one.startNewSubPath (12.0f, 26.5f);
    one.lineTo (14.5f, 24.5f);
    one.lineTo (14.5f, 34.0f);
    one.startNewSubPath (11.5f, 34.0f);
    one.lineTo (17.5f, 34.0f);

    g.setColour (colour);
    g.strokePath (body, roundStroke (2.2f * s), t);
    g.strokePath (ring, roundStroke (3.0f * s), t);
    g.strokePath (tail, roundStroke (3.0f * s), t);
    g.strokePath (one, roundStroke (2.4f * s), t);
}

void drawFadedLogo (juce::Graphics& g, float width, float height)
{
    // Dark grey, strongest at the top and fading out towards the bottom.
    const auto area = juce::Rectangle<float> (width, height)
                          .withSizeKeepingCentre (height * 29.0f / 40.0f, height)
                          .reduced (width * 0.04f);

    juce::Image mark (juce::Image::ARGB, (int) width, (int) height, true);
    {
        juce::Graphics mg (mark);
        drawMark (mg, area, juce::Colour (0xff3a3a3a));
    }

    juce::Image fade (juce::Image::ARGB, (int) width, (int) height, true);
    {
        juce::Graphics fg (fade);
        fg.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.8f),
                                                  0.0f,
                                                  0.0f,
                                                  juce::Colours::black.withAlpha (0.15f),
                                                  0.0f,
                                                  height,
                                                  false));
        fg.fillAll();
    }

    for (int y = 0; y < mark.getHeight(); ++y)
        for (int x = 0; x < mark.getWidth(); ++x)
        {
            const auto p = mark.getPixelAt (x, y);
            mark.setPixelAt (x, y, p.withMultipliedAlpha (fade.getPixelAt (x, y).getFloatAlpha()));
        }

    g.drawImageAt (mark, 0, 0);
}

//==============================================================================
void drawBack (juce::Graphics& g, float width, float height)
{
    // A key pointing left, with a cross in its square part.
    const auto m = 5.0f;
    const auto top = m, bottom = height - m, right = width - m, left = m;
    const auto tipX = left + (bottom - top) * 0.5f;

    juce::Path key;
    key.startNewSubPath (left, height * 0.5f);
    key.lineTo (tipX, top);
    key.lineTo (right, top);
    key.lineTo (right, bottom);
    key.lineTo (tipX, bottom);
    key.closeSubPath();
    key = key.createPathWithRoundedCorners (6.0f);

    const auto cx = (tipX + right) * 0.5f + 4.0f;
    const auto cy = height * 0.5f;
    const auto r = (bottom - top) * 0.2f;

    juce::Path cross;
    cross.startNewSubPath (cx - r, cy - r);
    cross.lineTo (cx + r, cy + r);
    cross.startNewSubPath (cx + r, cy - r);
    cross.lineTo (cx - r, cy + r);

    g.setColour (white);
    g.strokePath (key, roundStroke (5.0f));
    g.strokePath (cross, roundStroke (6.0f));
}

void drawFirmware (juce::Graphics& g, float width, float height)
{
    // A chip: a square body, four pins on each side and a mark at pin one.
    const auto body = juce::Rectangle<float> (width, height).withSizeKeepingCentre (25.0f, 25.0f);

    g.setColour (white);
    g.drawRoundedRectangle (body, 2.5f, 2.5f);

    juce::Path pins;

    for (int i = 0; i < 4; ++i)
    {
        const auto along = 4.5f + (float) i * 5.33f;
        const auto x = body.getX() + along;
        const auto y = body.getY() + along;

        pins.startNewSubPath (x, body.getY() - 1.5f);
        pins.lineTo (x, body.getY() - 7.0f);
        pins.startNewSubPath (x, body.getBottom() + 1.5f);
        pins.lineTo (x, body.getBottom() + 7.0f);
        pins.startNewSubPath (body.getX() - 1.5f, y);
        pins.lineTo (body.getX() - 7.0f, y);
        pins.startNewSubPath (body.getRight() + 1.5f, y);
        pins.lineTo (body.getRight() + 7.0f, y);
    }

    g.strokePath (pins, roundStroke (2.0f));
    g.fillEllipse (body.getX() + 4.0f, body.getY() + 4.0f, 4.5f, 4.5f);
}

void drawPreset (juce::Graphics& g, float width, float height)
{
    // A square with three slider lines, each with its knob at another height.
    const auto box = juce::Rectangle<float> (width, height).reduced (2.5f);

    g.setColour (white);
    g.drawRoundedRectangle (box, 3.0f, 2.2f);

    const float knobs[] = { 0.35f, 0.65f, 0.45f };

    for (int i = 0; i < 3; ++i)
    {
        const auto x = box.getX() + box.getWidth() * (0.25f + 0.25f * (float) i);
        const auto top = box.getY() + 6.0f;
        const auto bottom = box.getBottom() - 6.0f;

        g.drawLine (x, top, x, bottom, 1.8f);

        const auto ky = top + (bottom - top) * knobs[i];
        g.fillRoundedRectangle (x - 3.0f, ky - 2.0f, 6.0f, 4.0f, 1.0f);
    }
}

void drawUsb (juce::Graphics& g, float width, float height)
{
    // The USB symbol: a stem with an arrow head, a branch to a circle on the
    // left, a branch to a square on the right, and a round foot.
    const auto cx = width * 0.5f;
    const auto headY = height * 0.08f;
    const auto footY = height * 0.84f;
    const auto stroke = width * 0.055f;

    g.setColour (white);

    juce::Path stem;
    stem.startNewSubPath (cx, headY + 12.0f);
    stem.lineTo (cx, footY);
    g.strokePath (stem, juce::PathStrokeType (stroke));

    juce::Path head;
    head.addTriangle (cx, headY, cx - 8.5f, headY + 14.0f, cx + 8.5f, headY + 14.0f);
    g.fillPath (head);

    g.fillEllipse (cx - 8.5f, footY - 6.0f, 17.0f, 17.0f);

    juce::Path left;
    left.startNewSubPath (cx, height * 0.66f);
    left.lineTo (cx - width * 0.22f, height * 0.52f);
    left.lineTo (cx - width * 0.22f, height * 0.40f);
    g.strokePath (left, juce::PathStrokeType (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.fillEllipse (cx - width * 0.22f - 6.5f, height * 0.31f, 13.0f, 13.0f);

    juce::Path right;
    right.startNewSubPath (cx, height * 0.56f);
    right.lineTo (cx + width * 0.22f, height * 0.44f);
    right.lineTo (cx + width * 0.22f, height * 0.33f);
    g.strokePath (right, juce::PathStrokeType (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.fillRect (cx + width * 0.22f - 6.0f, height * 0.23f, 12.0f, 12.0f);
}

void drawUsbConnect (juce::Graphics& g, float width, float height)
{
    // A plug with its cable, pointing up, in black.
    const auto cx = width * 0.5f;

    g.setColour (black);

    const juce::Rectangle<float> shell (cx - 8.0f, 3.0f, 16.0f, 12.0f);
    g.drawRect (shell, 2.0f);
    g.fillRect (cx - 5.0f, 6.0f, 3.0f, 3.0f);
    g.fillRect (cx + 2.0f, 6.0f, 3.0f, 3.0f);

    g.fillRoundedRectangle (cx - 11.0f, 15.0f, 22.0f, 15.0f, 3.0f);

    juce::Path cable;
    cable.startNewSubPath (cx, 30.0f);
    cable.lineTo (cx, 36.0f);
    cable.quadraticTo (cx, height - 3.0f, cx + 9.0f, height - 3.0f);
    g.strokePath (cable, roundStroke (3.0f));
}
} // namespace

int main (int argc, char** argv)
{
    const juce::File folder =
        argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) : juce::File (QUORVEL_RESOURCES_DIR);

    if (! folder.createDirectory())
        return 1;

    const auto mark = [] (juce::Graphics& g, float width, float height) { drawMark (g, { width, height }, white); };

    bool ok = true;
    ok &= write (folder, "back.png", 123, 85, drawBack);
    ok &= write (folder, "q1.png", 29, 40, mark);
    ok &= write (folder, "firmware.png", 45, 44, drawFirmware);
    ok &= write (folder, "logo_faded_128.png", 128, 128, drawFadedLogo);
    ok &= write (folder, "logo_faded_512.png", 512, 512, drawFadedLogo);
    ok &= write (folder, "preset.png", 37, 37, drawPreset);
    ok &= write (folder, "usb.png", 90, 90, drawUsb);
    ok &= write (folder, "usbConnect.png", 45, 45, drawUsbConnect);
    return ok ? 0 : 1;
}
