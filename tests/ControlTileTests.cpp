/*
 * Tests the control tiles made by Control::createControl: which kind each type text yields, the id
 * built from page and slot, the colour rule, and what each kind draws. Each tile is rendered to an
 * image through ComponentImage, and pixels are compared with a tolerance (near) or counted as
 * differences between two renders. The probes and pixel loops use the tile's own 120 x 52
 * coordinates, not the cell's position.
 */
#include "support/ComponentImage.h"
#include "views/Adr.h"
#include "views/Adsr.h"
#include "views/Dx7Env.h"
#include "views/Fader.h"
#include "views/List.h"
#include "views/Pad.h"

#include <gtest/gtest.h>

namespace
{
const juce::Rectangle<int> cell{ 10, 36, 120, 52 };

// The colour of a tile's fill once composited over opaque black; the tile colours here have alpha
// 0x77, so this is what the image shows.
juce::Colour onBlack (juce::Colour colour) { return juce::Colours::black.overlaidWith (colour); }
} // namespace

TEST (ControlTile, TheFactoryPicksTheKindFromTheExactTypeText)
{
    struct Case
    {
        const char* type;
        bool (*isKind) (Control*);
    };
    // Each case pairs an exact lower-case type text with a check of the concrete class the factory
    // returns.
    const Case cases[] = {
        { "fader", [] (Control* c) { return dynamic_cast<Fader*> (c) != nullptr; } },
        { "list", [] (Control* c) { return dynamic_cast<List*> (c) != nullptr; } },
        { "pad", [] (Control* c) { return dynamic_cast<Pad*> (c) != nullptr; } },
        { "adsr", [] (Control* c) { return dynamic_cast<Adsr*> (c) != nullptr; } },
        { "adr", [] (Control* c) { return dynamic_cast<Adr*> (c) != nullptr; } },
        { "dx7envelope", [] (Control* c) { return dynamic_cast<Dx7Env*> (c) != nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto tile = Control::createControl (c.type, 2, 5, "Cutoff", "F45C51", cell);
        ASSERT_NE (tile, nullptr);
        EXPECT_TRUE (c.isKind (tile.get()));
        EXPECT_EQ (tile->getType(), c.type);
        // The component name is always Control::controlText, "Control"; the label "Cutoff" is held
        // apart and read through getLabel.
        EXPECT_EQ (tile->getName(), Control::controlText);
        EXPECT_EQ (tile->getName(), "Control");
        // Page 2 and slot 5 give 2 * 36 + 5 = 77.
        EXPECT_EQ (tile->getComponentID(), "77");
        EXPECT_EQ (tile->getSlot(), 5);
        EXPECT_EQ (tile->getPageNumber(), 2);
        EXPECT_EQ (tile->getLabel(), "Cutoff");
        EXPECT_EQ (tile->getBounds(), cell);
        // A new tile starts hidden and is not a drag target.
        EXPECT_FALSE (tile->isVisible());
        EXPECT_FALSE (tile->isDragTarget());
    }

    // Any text that is not exactly one of the six, including a capital letter or a trailing space,
    // yields nullptr.
    for (const auto* type : { "Fader", "envelope", "", "knob", "adsr " })
    {
        SCOPED_TRACE (type);
        EXPECT_EQ (Control::createControl (type, 0, 0, "Cutoff", "F45C51", cell), nullptr);
    }
}

TEST (ControlTile, ItsIdIsPageTimes36PlusSlot)
{
    struct Case
    {
        int page;
        int slot;
        const char* id;
    };
    // Page 11, slot 35 gives 11 * 36 + 35 = 431. pageNumberOf and slotOf must recover both page
    // and slot from the tile.
    const Case cases[] = { { 0, 0, "0" }, { 0, 35, "35" }, { 1, 0, "36" }, { 11, 35, "431" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const Fader tile (c.page, c.slot, "x", "", cell);
        EXPECT_EQ (tile.getComponentID(), c.id);
        EXPECT_EQ (DraggableTile::pageNumberOf (tile), c.page);
        EXPECT_EQ (DraggableTile::slotOf (tile), c.slot);
        EXPECT_EQ (tile.getPageNumber(), c.page);
    }
}

TEST (ControlTile, TakesItsColourByTheTileRule)
{
    // The same rule as QuorvelColours::tileColour: an empty text gives opaque grey, and a palette
    // text gives that colour at alpha 0x77.
    EXPECT_EQ (Pad (0, 0, "x", "", cell).getColour().getARGB(), 0xFF808080);
    EXPECT_EQ (Pad (0, 0, "x", "F45C51", cell).getColour().getARGB(), 0x77F45C51);
}

TEST (ControlTile, EachKindDrawsItsPictureInItsColourOverBlack)
{
    // 0x77F45C51 is the tile colour of "F45C51". The accent parts use the same colour brightened
    // by 0.4, again over black.
    const auto colour = juce::Colour (0x77F45C51);
    const auto fill = onBlack (colour);
    const auto accent = onBlack (colour.brighter (0.4f));
    const auto black = juce::Colours::black;
    // The fader's lighter end is painted over the bar.
    const auto barEnd = fill.overlaidWith (colour.brighter (0.4f));

    struct Probe
    {
        int x, y;
        juce::Colour expected;
    };
    struct Case
    {
        const char* type;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // The bar fills rows 12 to 31; its left 50 pixels are lighter.
        { "fader", { { 25, 22, barEnd }, { 85, 22, fill }, { 60, 6, black }, { 2, 40, black } } },
        // Three dots of 6 pixels centred on row 23 at x 50.4, 60 and 69.6.
        { "list", { { 50, 23, accent }, { 60, 23, fill }, { 69, 23, fill }, { 55, 23, black }, { 60, 10, black } } },
        { "pad", { { 60, 5, fill }, { 110, 45, fill }, { 0, 0, black } } },
        // Envelopes over a picture 32 pixels high.
        { "adr", { { 30, 15, fill }, { 100, 28, fill }, { 100, 5, black }, { 80, 10, black }, { 2, 2, black } } },
        { "adsr", { { 30, 15, fill }, { 80, 10, fill }, { 60, 5, black }, { 110, 12, black } } },
        { "dx7envelope", { { 24, 10, fill }, { 75, 20, fill }, { 75, 12, black }, { 40, 8, black } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto tile = Control::createControl (c.type, 0, 0, "", "F45C51", cell);
        const auto image = ComponentImage::render (*tile);

        for (const auto& probe : c.probes)
        {
            SCOPED_TRACE (juce::String (probe.x) + "," + juce::String (probe.y));
            const auto pixel = image.getPixelAt (probe.x, probe.y);
            EXPECT_TRUE (ComponentImage::near (pixel, probe.expected))
                << pixel.toDisplayString (true) << " instead of " << probe.expected.toDisplayString (true);
        }
    }
}

TEST (ControlTile, ANarrowFadersBarIsLighterAllAlong)
{
    // At 40 pixels wide the whole bar is narrower than the 50-pixel lighter end, so probes at its
    // left, middle and right all see the lighter colour over the fill.
    Fader fader (0, 0, "", "529DEC", { 0, 0, 40, 52 });
    const auto image = ComponentImage::render (fader);
    const auto colour = juce::Colour (0x77529DEC);
    const auto accent = onBlack (colour).overlaidWith (colour.brighter (0.4f));

    for (int x : { 5, 20, 34 })
        EXPECT_TRUE (ComponentImage::near (image.getPixelAt (x, 22), accent)) << x;
}

TEST (ControlTile, DrawsItsNameInTheLabelStrip)
{
    for (const auto* type : { "fader", "list", "pad", "adr", "adsr", "dx7envelope" })
    {
        SCOPED_TRACE (type);
        auto unnamed = Control::createControl (type, 0, 0, "", "03A598", cell);
        auto named = Control::createControl (type, 0, 0, "Cutoff", "03A598", cell);
        const auto before = ComponentImage::render (*unnamed);
        const auto after = ComponentImage::render (*named);

        // Rows 19 and below count as the label strip. A name must change more than 20 pixels there
        // and none above it.
        int inStrip = 0, above = 0;
        for (int y = 0; y < 52; ++y)
            for (int x = 0; x < 120; ++x)
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    ++(y >= 19 ? inStrip : above);

        EXPECT_GT (inStrip, 20);
        EXPECT_EQ (above, 0);
    }
}

TEST (ControlTile, ShowsTheDragTargetMarkWhileItIsSet)
{
    // Setting the mark must change more than 100 pixels, and clearing it must give back an image
    // identical to the plain one.
    Adsr tile (0, 0, "Env", "C44795", cell);
    const auto plain = ComponentImage::render (tile);
    tile.setDragTarget (true);
    EXPECT_TRUE (tile.isDragTarget());
    const auto marked = ComponentImage::render (tile);
    tile.setDragTarget (false);
    const auto cleared = ComponentImage::render (tile);

    EXPECT_GT (ComponentImage::countDifferences (plain, marked), 100);
    EXPECT_TRUE (ComponentImage::same (plain, cleared));
}
