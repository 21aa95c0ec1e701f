/*
 * Checks the snapshot tile component. Its constructor turns bank, slot, colour text and bounds
 * into a component ID, a one-based caption, a translucent colour and a hidden, unmarked tile. Its
 * painting blends that colour over the window background, darkening it and adding a white rim
 * while the tile is a drag target.
 */
#include "support/ComponentImage.h"
#include "views/Snapshot.h"

#include <gtest/gtest.h>

TEST (SnapshotTile, CarriesItsPlaceNameAndColourFromConstruction)
{
    struct Case
    {
        int bankNumber;
        int slot;
        const char* colourText;
        const char* id;
        const char* programInfo;
        juce::uint32 argb;
    };
    // The ID works out as bank × 36 + slot, e.g. 11 × 36 + 35 = 431 and 2 × 36 + 4 = 76. Hex
    // colour text in either case gets alpha 0x77, while empty text gives opaque grey 0xFF808080.
    const Case cases[] = { { 0, 0, "F45C51", "0", "1-01", 0x77F45C51 },
                           { 11, 35, "FFFFFF", "431", "12-36", 0x77FFFFFF },
                           { 2, 4, "", "76", "3-05", 0xFF808080 },
                           { 0, 9, "03a598", "9", "1-10", 0x7703A598 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const juce::Rectangle<int> bounds (10, 20, 120, 70);
        Snapshot tile (c.bankNumber, c.slot, "Verse", c.colourText, bounds);

        EXPECT_EQ (tile.getComponentID(), c.id);
        EXPECT_EQ (tile.getProgramInfo(), c.programInfo);
        EXPECT_EQ (tile.getColour().getARGB(), c.argb);
        EXPECT_EQ (tile.getName(), Snapshot::snapshotText);
        EXPECT_EQ (Snapshot::snapshotText, "Snapshot");
        EXPECT_EQ (tile.getLabel(), "Verse");
        EXPECT_EQ (tile.getSlot(), c.slot);
        EXPECT_EQ (tile.getBounds(), bounds);
        // A new tile is hidden; the owner must show it.
        EXPECT_FALSE (tile.isVisible());
        EXPECT_FALSE (tile.isDragTarget());
    }
}

TEST (SnapshotTile, ProgramInfoCountsFromOneAndPadsTheSlotToTwoDigits)
{
    EXPECT_EQ (Snapshot::formatProgramInfo (0, 0), "1-01");
    EXPECT_EQ (Snapshot::formatProgramInfo (2, 5), "3-06");
    EXPECT_EQ (Snapshot::formatProgramInfo (11, 35), "12-36");
    // Slot 99 shows that the two-digit padding is a minimum.
    EXPECT_EQ (Snapshot::formatProgramInfo (0, 99), "1-100");
}

TEST (SnapshotTile, PaintsItsColourOverTheWindowBackgroundAndDarkerWithAWhiteRimWhenMarked)
{
    Snapshot tile (0, 0, "", "F45C51", { 0, 0, 120, 70 });
    const auto background = tile.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    const auto render = [&tile] { return ComponentImage::render (tile); };

    const auto expectNear = [] (juce::Colour actual, juce::Colour expected)
    {
        EXPECT_TRUE (ComponentImage::near (actual, expected))
            << actual.toDisplayString (false) << " instead of " << expected.toDisplayString (false);
    };

    // Well inside the tile, where neither text nor rim reach.
    const auto plain = render();
    // (60, 62) lies low and centred, away from text and rim, and the translucent colour is
    // expected blended over the background.
    expectNear (plain.getPixelAt (60, 62), background.overlaidWith (tile.getColour()));
    EXPECT_NE (plain.getPixelAt (0, 35), juce::Colours::white);

    tile.setDragTarget (true);
    const auto marked = render();
    // Marking darkens the colour by 0.4 before blending and paints a white rim down the left edge
    // at x 0.
    expectNear (marked.getPixelAt (60, 62), background.overlaidWith (tile.getColour().darker (0.4f)));
    expectNear (marked.getPixelAt (0, 35), juce::Colours::white);
}
