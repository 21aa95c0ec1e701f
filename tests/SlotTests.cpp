/*
 * Checks the slot cells: their defaults, how reset numbers a cell and gives it a one-based
 * "bank-slot" caption, and, by rendering each cell to an image, that the drag-target flag swaps a
 * dashed outline for a solid one while a new caption repaints only the top strip. A last test
 * checks that a line separator paints only a thin line through its middle.
 */
#include "support/ComponentImage.h"
#include "views/GroupSlot.h"
#include "views/LineSeparator.h"
#include "views/Slot.h"

#include <gtest/gtest.h>

TEST (Slot, StartsAsAnUnnumberedCellNamedSlot)
{
    Slot slot;
    EXPECT_EQ (slot.getName(), "slot");
    EXPECT_EQ (slot.getId(), 0);
    EXPECT_EQ (slot.getBankNumber(), 0);
    EXPECT_FALSE (slot.isDragTarget());
    // A fresh cell has no caption; one appears only after reset or the two-argument constructor.
    EXPECT_TRUE (slot.getProgramInfo().isEmpty());

    GroupSlot groupSlot;
    EXPECT_EQ (groupSlot.getName(), "groupSlot");
    EXPECT_EQ (groupSlot.getId(), 0);
    EXPECT_EQ (groupSlot.getPageNumber(), 0);
}

TEST (Slot, ResetNumbersTheCellAndCaptionsItCountingFromOne)
{
    struct Case
    {
        int bank;
        int slot;
        const char* caption;
    };
    // Each caption adds one to both numbers and pads the slot to at least two digits: bank 2, slot
    // 5 gives "3-06", while slot 99 gives "1-100", so the padding is a minimum, not a width limit.
    const Case cases[] = { { 0, 0, "1-01" }, { 2, 5, "3-06" }, { 11, 35, "12-36" }, { 0, 99, "1-100" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        Slot slot;
        // The cell is marked beforehand so that the check below shows reset clears the drag-target
        // flag.
        slot.setDragTarget (true);

        slot.reset (c.bank, c.slot);

        EXPECT_EQ (slot.getId(), c.slot);
        EXPECT_EQ (slot.getBankNumber(), c.bank);
        EXPECT_EQ (slot.getProgramInfo(), c.caption);
        EXPECT_FALSE (slot.isDragTarget());

        GroupSlot groupSlot;
        // A group slot takes reset's first argument as its page number where a slot takes it as
        // its bank.
        groupSlot.reset (c.bank, c.slot);
        EXPECT_EQ (groupSlot.getId(), c.slot);
        EXPECT_EQ (groupSlot.getPageNumber(), c.bank);
    }

    EXPECT_EQ (Slot (2, 5).getProgramInfo(), "3-06");
}

TEST (Slot, DrawsASolidOutlineWhileItIsTheDragTarget)
{
    Slot slot;
    // Reset comes before the first render so the caption is the same in all three images and only
    // the flag differs between them.
    slot.reset (0, 0);
    slot.setSize (120, 52);
    const auto dashed = ComponentImage::render (slot);

    slot.setDragTarget (true);
    const auto marked = ComponentImage::render (slot);

    slot.setDragTarget (false);
    const auto unmarked = ComponentImage::render (slot);

    EXPECT_FALSE (ComponentImage::same (dashed, marked));
    // Clearing the flag must give back the dashed picture pixel for pixel.
    EXPECT_TRUE (ComponentImage::same (dashed, unmarked));

    // Down the left edge the solid outline has no gaps; the dashed one has.
    int markedGaps = 0, dashedGaps = 0;
    // Rows 20 to 44 of column 0 lie below the 16-pixel caption strip; a pixel darker than 0.05
    // brightness counts as a gap.
    for (int y = 20; y < 45; ++y)
    {
        markedGaps += marked.getPixelAt (0, y).getBrightness() < 0.05f ? 1 : 0;
        dashedGaps += dashed.getPixelAt (0, y).getBrightness() < 0.05f ? 1 : 0;
    }
    EXPECT_EQ (markedGaps, 0);
    EXPECT_GT (dashedGaps, 5);
}

TEST (Slot, DrawsItsCaptionInTheTopStrip)
{
    Slot slot;
    slot.setSize (120, 52);
    slot.reset (0, 0);
    const auto first = ComponentImage::render (slot);
    slot.reset (11, 35);
    const auto last = ComponentImage::render (slot);

    int captionDifferences = 0, otherDifferences = 0;
    // A changed pixel counts toward the caption only when it lies in the top 16 rows and from
    // column 4 on; any change elsewhere fails the test.
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 120; ++x)
            if (first.getPixelAt (x, y) != last.getPixelAt (x, y))
                ++(y < 16 && x >= 4 ? captionDifferences : otherDifferences);

    EXPECT_GT (captionDifferences, 0);
    EXPECT_EQ (otherDifferences, 0);
}

TEST (LineSeparator, DrawsALineAcrossItsMiddle)
{
    LineSeparator line;
    line.setSize (100, 10);
    const auto image = ComponentImage::render (line);

    // In a 10-pixel-high separator, row 5 carries the line while rows 1 and 8 stay fully
    // transparent.
    EXPECT_GT (image.getPixelAt (50, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 8).getAlpha(), 0);
}
