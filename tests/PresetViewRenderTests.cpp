// Renders the preset view on a two-page preset (every kind of control, groups,
// every palette colour) into PNG files in the build folder, for a person to look
// at: <build>/test-output/preset-view-page-1.png, -page-2.png and -editor.png.

#include "views/Colours.h"
#include "views/PresetView.h"

#include "support/ComponentImage.h"
#include "support/Fixtures.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
// Returns a file in the test output folder, which comes from a compile-time definition.
juce::File outputFile (const juce::String& name)
{
    // Creates the folder on every call, so a fresh build tree needs no setup.
    auto folder = juce::File (QUORVEL_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder.getChildFile (name);
}

juce::Image renderToPng (juce::Component& component, const juce::String& name)
{
    // Snapshots the whole component, children included, at scale 1, so the 800 by 600 view gives
    // an 800 by 600 image. A failed write fails the test, but the image is still returned for the
    // colour checks.
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (ComponentImage::writePng (image, outputFile (name)));
    return image;
}

// Pixels within a rounding step of `colour`.
int countColour (const juce::Image& image, juce::Colour colour) { return ComponentImage::countNear (image, colour, 1); }
} // namespace

TEST (PresetViewRendering, DrawsBothPagesAndTheEditorToPngFiles)
{
    Model::Preset preset;
    ASSERT_TRUE (preset.importJson (loadFixture ("preset/two-pages.json")));

    PresetView view (preset);
    view.setSize (800, 600);
    view.reload();
    // Runs the messages posted so far, so the snapshot is taken after reload's work is handled.
    ASSERT_TRUE (MessageLoop::runPosted());

    const auto firstPage = renderToPng (view, "preset-view-page-1.png");

    // Each palette text, and an empty one, must show in more than 10 pixels of page one. Tiles are
    // drawn over black, so the expected pixel is the tile colour overlaid on black, which accounts
    // for any alpha the colour has.
    for (const auto* text : { "FFFFFF", "F45C51", "F49500", "529DEC", "03A598", "C44795", "" })
    {
        SCOPED_TRACE (text);
        const auto shown = juce::Colours::black.overlaidWith (QuorvelColours::tileColour (text));
        EXPECT_GT (countColour (firstPage, shown), 10);
    }

    view.setCurrentPageNumber (1);
    ASSERT_TRUE (MessageLoop::runPosted());
    const auto secondPage = renderToPng (view, "preset-view-page-2.png");
    // Page two must hold none of one palette colour and more than 50 pixels of another, which also
    // proves that the page really switched.
    EXPECT_EQ (countColour (secondPage, juce::Colours::black.overlaidWith (QuorvelColours::tileColour ("C44795"))), 0);
    EXPECT_GT (countColour (secondPage, juce::Colours::black.overlaidWith (QuorvelColours::tileColour ("529DEC"))), 50);

    view.setCurrentPageNumber (0);
    view.controlDetail.setModel (preset.getControl (0, 0));
    view.controlDetail.setVisible (true);
    // toFront(false) brings the editor to the front without taking keyboard focus.
    view.controlDetail.toFront (false);
    renderToPng (view, "preset-view-editor.png");

    // Reloading each written file checks that the PNGs decode at the view's full size.
    for (const auto* name : { "preset-view-page-1.png", "preset-view-page-2.png", "preset-view-editor.png" })
    {
        SCOPED_TRACE (name);
        const auto image = juce::ImageFileFormat::loadFrom (outputFile (name));
        EXPECT_EQ (image.getWidth(), 800);
        EXPECT_EQ (image.getHeight(), 600);
    }
}
