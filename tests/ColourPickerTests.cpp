/*
 * Tests ColourPicker's six swatch buttons: their order and palette colours, which swatch is lit
 * for a given colour text, what a click reports through onClick, how the swatches are laid out
 * under the caption, and whether the caption is drawn. The helpers find swatches by scanning the
 * picker's children, so "first swatch" means first in child order. Clicks go through the message
 * queue, so every click check first runs the posted messages and only then reads reports, lit
 * swatches and the current text.
 */
#include "views/ColourPicker.h"
#include "views/Colours.h"

#include "support/ComponentImage.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
// Keeps only the children that are ColourPickerButtons, in child order, and skips any other child.
juce::Array<ColourPickerButton*> swatchesOf (ColourPicker& picker)
{
    juce::Array<ColourPickerButton*> swatches;

    for (auto* child : picker.getChildren())
        if (auto* swatch = dynamic_cast<ColourPickerButton*> (child))
            swatches.add (swatch);

    return swatches;
}

// Joins the names of all toggled swatches with commas. An empty result means none is lit, and a
// result such as "Red,Blue" would show two lit at once.
juce::String litSwatches (ColourPicker& picker)
{
    juce::StringArray lit;

    for (auto* swatch : swatchesOf (picker))
        if (swatch->getToggleState())
            lit.add (swatch->getName());

    return lit.joinIntoString (",");
}

// Button::triggerClick posts the click rather than running it at once, so the posted messages are
// run before the caller checks onClick's reports.
void clickAndWait (juce::Button& button)
{
    button.triggerClick();
    ASSERT_TRUE (MessageLoop::runPosted());
}
} // namespace

TEST (ColourPicker, HoldsTheSixPaletteSwatchesInOrderWithWhiteLit)
{
    ColourPicker picker ("Colour");
    const auto swatches = swatchesOf (picker);

    const juce::StringArray names{ "White", "Red", "Orange", "Blue", "Green", "Purple" };
    const juce::Colour colours[] = { QuorvelColours::white, QuorvelColours::red,   QuorvelColours::orange,
                                     QuorvelColours::blue,  QuorvelColours::green, QuorvelColours::purple };

    ASSERT_EQ (swatches.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (swatches[i]->getName(), names[i]);
        EXPECT_EQ (swatches[i]->getSwatchColour(), colours[i]);
        EXPECT_TRUE (swatches[i]->isVisible());
    }

    // A new picker holds the white text and lights White without any call to setColour.
    EXPECT_EQ (picker.getColour(), "FFFFFF");
    EXPECT_EQ (litSwatches (picker), "White");
}

TEST (ColourPicker, SetColourLightsOnlyAnExactPaletteTextAndReportsNothing)
{
    struct Case
    {
        const char* text;
        const char* lit;
    };
    // Matching is on the exact text. "f45c51" names the same colour as Red but lights nothing, and
    // getColour still returns each text unchanged, including the empty one and the outside
    // "123456".
    const Case cases[] = { { "F45C51", "Red" }, { "C44795", "Purple" }, { "FFFFFF", "White" }, { "f45c51", "" },
                           { "", "" },          { "123456", "" } };

    ColourPicker picker ("Colour");
    int reports = 0;
    picker.onClick = [&reports] (juce::String) { ++reports; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        picker.setColour (c.text);
        // Runs the loop so that any report a setColour call might post would arrive before the
        // count at the end is checked.
        MessageLoop::run (10);

        EXPECT_EQ (litSwatches (picker), c.lit);
        EXPECT_EQ (picker.getColour(), c.text);
    }

    EXPECT_EQ (reports, 0);
}

TEST (ColourPicker, AClickOnASwatchReportsItsTextEveryTime)
{
    ColourPicker picker ("Colour");
    juce::StringArray reports;
    picker.onClick = [&reports] (juce::String text) { reports.add (text); };
    auto swatches = swatchesOf (picker);

    // swatches[1] is Red. A second click on the already lit swatch still reports, so each click
    // reports whatever the state.
    clickAndWait (*swatches[1]);
    EXPECT_EQ (reports.joinIntoString (","), "F45C51");
    EXPECT_EQ (litSwatches (picker), "Red");
    EXPECT_EQ (picker.getColour(), "F45C51");

    clickAndWait (*swatches[1]);
    EXPECT_EQ (reports.joinIntoString (","), "F45C51,F45C51");
    EXPECT_EQ (litSwatches (picker), "Red");

    // swatches[4] is Green, 03A598; Red goes out, so only one swatch is lit at a time.
    clickAndWait (*swatches[4]);
    EXPECT_EQ (reports.joinIntoString (","), "F45C51,F45C51,03A598");
    EXPECT_EQ (litSwatches (picker), "Green");
}

TEST (ColourPicker, AClickAfterAnOutsideTextChoosesThePaletteColour)
{
    ColourPicker picker ("Colour");
    juce::StringArray reports;
    picker.onClick = [&reports] (juce::String text) { reports.add (text); };

    // "ABCDEF" lights nothing; the click on swatches[3] (Blue) then replaces the outside text with
    // 529DEC.
    picker.setColour ("ABCDEF");
    clickAndWait (*swatchesOf (picker)[3]);

    EXPECT_EQ (reports.joinIntoString (","), "529DEC");
    EXPECT_EQ (picker.getColour(), "529DEC");
    EXPECT_EQ (litSwatches (picker), "Blue");
}

TEST (ColourPicker, LaysOutSquareSwatchesBelowTheCaption)
{
    struct Case
    {
        const char* caption;
        int width;
        int y;
        int size;
        int step;
    };
    // With the caption, at width 300 the swatches start at y 26, are 40 square and sit 50 apart,
    // so the six end at 5 * 50 + 40 = 290. An empty caption moves them up to y 0. At width 184
    // they shrink to 24 with a step of 30, ending at 174.
    const Case cases[] = { { "Colour", 300, 26, 40, 50 }, { "", 300, 0, 40, 50 }, { "Colour", 184, 26, 24, 30 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.caption) + " " + juce::String (c.width));
        ColourPicker picker (c.caption);
        picker.setSize (c.width, 80);

        const auto swatches = swatchesOf (picker);

        for (int k = 0; k < swatches.size(); ++k)
            EXPECT_EQ (swatches[k]->getBounds(), juce::Rectangle<int> (k * c.step, c.y, c.size, c.size));
    }
}

TEST (ColourPicker, DrawsItsCaptionOnlyWhenItHasOne)
{
    // Hides the swatches so that only the caption can leave opaque pixels in the top 26 rows, the
    // band the layout test puts above the swatches.
    const auto opaquePixelsAboveSwatches = [] (const juce::String& caption)
    {
        ColourPicker picker (caption);
        picker.setSize (300, 80);
        for (auto* swatch : swatchesOf (picker))
            swatch->setVisible (false);

        const auto image = ComponentImage::render (picker);

        int count = 0;
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 300; ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    ++count;
        return count;
    };

    EXPECT_GT (opaquePixelsAboveSwatches ("Colour"), 0);
    EXPECT_EQ (opaquePixelsAboveSwatches (""), 0);
}
