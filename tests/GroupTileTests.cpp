/*
 * Checks what a Group tile keeps from its constructor and how it paints, by counting pixels of
 * renders made on one fixed ground colour. countPixels walks a rectangle of an image and counts
 * the pixels that a predicate accepts. Each drawing test sizes a tile to a strip 12 pixels high
 * and probes rows and columns of that strip.
 */
#include "support/ComponentImage.h"
#include "views/Group.h"

#include <gtest/gtest.h>

namespace
{
// Ground colour for every render in this file; the predicates treat any pixel that differs from it
// as drawn.
const juce::Colour background (0xFF203040);

// Runs from the area's top and left up to, but not including, its bottom and right, so a { x, y,
// w, h } rectangle covers w times h pixels: { 0, 7, 380, 2 } covers 760.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}
} // namespace

TEST (GroupTile, KeepsItsCellAndSpanButHasNoNameOrId)
{
    Group group (2, 7, "Filter", "F45C51", 3);

    EXPECT_EQ (group.getSlot(), 7);
    EXPECT_EQ (group.getSpan(), 3);
    EXPECT_EQ (group.getPageNumber(), 2);
    EXPECT_EQ (group.getLabel(), "Filter");
    // The six-digit colour text supplies the RGB part, and the tile's colour carries 0x77 in its
    // alpha byte.
    EXPECT_EQ (group.getColour().getARGB(), 0x77F45C51);
    EXPECT_TRUE (group.getName().isEmpty());
    EXPECT_TRUE (group.getComponentID().isEmpty());
    // A new tile starts hidden with empty bounds, so each drawing test below has to size it before
    // rendering.
    EXPECT_FALSE (group.isVisible());
    EXPECT_TRUE (group.getBounds().isEmpty());
    EXPECT_EQ (Group (0, 0, "", "", 1).getColour().getARGB(), 0xFF808080);
}

TEST (GroupTile, DrawsAGreyDashedBracketAcrossItsWidth)
{
    Group group (0, 7, "", "", 3);
    group.setSize (380, 12);
    const auto image = ComponentImage::render (group, background);

    // Grey means any pixel other than the ground whose red and blue differ by less than 8.
    const auto isGrey = [] (juce::Colour c) { return c != background && std::abs (c.getRed() - c.getBlue()) < 8; };

    // The bracket's line runs at y 7.8, its ends reach down to y 10.8.
    EXPECT_GT (countPixels (image, { 0, 7, 380, 2 }, isGrey), 100);
    // Rows 7 and 8 hold 380 × 2 = 760 pixels. Staying below that count is what shows the line has
    // gaps and is not solid.
    EXPECT_LT (countPixels (image, { 0, 7, 380, 2 }, isGrey), 760);
    EXPECT_EQ (countPixels (image, { 0, 0, 380, 6 }, isGrey), 0);
    const auto isDrawn = [] (juce::Colour c) { return c != background; };
    // The bracket's ends show only in the first and last columns of rows 9 and 10. Rows 9 to 11 of
    // every column from 1 to 378 must stay the ground colour.
    EXPECT_GT (countPixels (image, { 0, 9, 1, 2 }, isDrawn), 0);
    EXPECT_GT (countPixels (image, { 379, 9, 1, 2 }, isDrawn), 0);
    EXPECT_EQ (countPixels (image, { 1, 9, 378, 3 }, isDrawn), 0);
}

TEST (GroupTile, HidesTheBracketBehindItsNameOnlyWhenItHasOne)
{
    const auto isBlack = [] (juce::Colour c) { return c == juce::Colours::black; };

    Group unnamed (0, 0, "", "", 3);
    unnamed.setSize (380, 12);
    EXPECT_EQ (countPixels (ComponentImage::render (unnamed, background), { 0, 0, 380, 12 }, isBlack), 0);

    Group named (0, 0, "Filter", "", 3);
    named.setSize (380, 12);
    const auto image = ComponentImage::render (named, background);
    // The box is the caption's width in a 12-point font plus 10, centred on x 190, half of 380.
    // The four samples sit just inside and just outside its left and right sides.
    const auto boxWidth = juce::Font (12.0f).getStringWidth ("Filter") + 10;

    EXPECT_EQ (image.getPixelAt (190 - boxWidth / 2 + 1, 0), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (190 + boxWidth / 2 - 2, 11), juce::Colours::black);
    EXPECT_NE (image.getPixelAt (190 - boxWidth / 2 - 2, 0), juce::Colours::black);
    EXPECT_NE (image.getPixelAt (190 + boxWidth / 2 + 2, 0), juce::Colours::black);
}

TEST (GroupTile, LooksTheSameWhateverItsColour)
{
    Group red (0, 0, "Filter", "F45C51", 2);
    Group plain (0, 0, "Filter", "", 2);
    red.setSize (250, 12);
    plain.setSize (250, 12);
    EXPECT_TRUE (
        ComponentImage::same (ComponentImage::render (red, background), ComponentImage::render (plain, background)));
}

TEST (GroupTile, ShowsItsNameInCapitals)
{
    Group lower (0, 0, "Filter", "", 2);
    Group upper (0, 0, "FILTER", "", 2);
    Group other (0, 0, "Filtex", "", 2);
    for (auto* g : { &lower, &upper, &other })
        g->setSize (250, 12);

    const auto a = ComponentImage::render (lower, background);
    const auto b = ComponentImage::render (upper, background);
    const auto c = ComponentImage::render (other, background);

    // The text drawn is the same; only the box behind it follows the stored name's width.
    const juce::Rectangle<int> middle{ 110, 0, 30, 12 };
    int differences = 0, otherDifferences = 0;
    for (int y = middle.getY(); y < middle.getBottom(); ++y)
        for (int x = middle.getX(); x < middle.getRight(); ++x)
        {
            differences += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
            otherDifferences += a.getPixelAt (x, y) != c.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_EQ (differences, 0);
    EXPECT_GT (otherDifferences, 0);
}
