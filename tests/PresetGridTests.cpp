/*
 * Tests how PresetGrid lays out a six-by-six grid of cells, each with a strip above it, and how
 * reload fills the grid with the control tiles and groups of one page of a Model::Preset. The
 * fixture imports a two-page preset and sizes the grid to 790 by 500 before any reload, and every
 * bound below follows from that size. Children are found by type with childrenOf, in the grid's
 * child order, so indices match slots.
 */
#include "views/PresetGrid.h"

#include "support/Children.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace
{
// Each tile is written as label@slot, so a page's content compares as one string.
juce::StringArray tileNames (PresetGrid& grid)
{
    juce::StringArray names;
    for (auto* tile : childrenOf<Control> (grid))
        names.add (tile->getLabel() + "@" + juce::String (tile->getSlot()));
    return names;
}

struct GridOnFixture
{
    GridOnFixture()
    {
        EXPECT_TRUE (preset.importJson (loadFixture ("preset/two-pages.json")));
        grid.setSize (790, 500);
    }

    Model::Preset preset;
    // Declared after preset, so the preset is built first and outlives the grid it is given to.
    PresetGrid grid{ preset };
};
} // namespace

TEST (PresetGrid, ShowsNothingBeforeItsFirstReload)
{
    GridOnFixture f;

    // Cells and strips exist from construction; tiles and groups appear only after a reload.
    EXPECT_EQ (childrenOf<Slot> (f.grid).size(), 36);
    EXPECT_EQ (childrenOf<GroupSlot> (f.grid).size(), 36);
    EXPECT_TRUE (childrenOf<Control> (f.grid).isEmpty());
    EXPECT_TRUE (childrenOf<Group> (f.grid).isEmpty());
    EXPECT_EQ (f.grid.getCurrentPageNumber(), 0);
}

TEST (PresetGrid, LaysOutSixBySixCellsWithAStripAboveEach)
{
    GridOnFixture f;
    f.grid.reload (0);

    const auto cells = childrenOf<Slot> (f.grid);
    const auto strips = childrenOf<GroupSlot> (f.grid);

    struct Case
    {
        int slot;
        juce::Rectangle<int> cell;
        juce::Rectangle<int> strip;
    };
    // Columns step by 130 (120 wide plus a 10 gap) and rows by 78 (a 26 strip over a 52 cell) from
    // a 10 margin. Slot 7 is row 1, column 1, so x = 10 + 130 = 140, strip y = 10 + 78 = 88 and
    // cell y = 88 + 26 = 114.
    const Case cases[] = { { 0, { 10, 36, 120, 52 }, { 10, 10, 120, 26 } },
                           { 7, { 140, 114, 120, 52 }, { 140, 88, 120, 26 } },
                           { 35, { 660, 426, 120, 52 }, { 660, 400, 120, 26 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        EXPECT_EQ (cells[c.slot]->getBounds(), c.cell);
        EXPECT_EQ (cells[c.slot]->getId(), c.slot);
        EXPECT_EQ (strips[c.slot]->getBounds(), c.strip);
        EXPECT_EQ (strips[c.slot]->getId(), c.slot);
    }

    // Slot 35 ends at 780 and 478, which leaves a 10 margin to the right of the 790 width and 22
    // below the 500 height.
    EXPECT_EQ (cells[35]->getRight(), 780);
    EXPECT_EQ (cells[35]->getBottom(), 478);

    // Cells and strips alternate from the bottom up, groups above them, tiles on top.
    const auto& children = f.grid.getChildren();
    EXPECT_EQ (children[0], cells[0]);
    EXPECT_EQ (children[1], strips[0]);
    EXPECT_EQ (children[71], strips[35]);
    EXPECT_NE (dynamic_cast<Group*> (children[72]), nullptr);
    EXPECT_NE (dynamic_cast<Control*> (children.getLast()), nullptr);
}

TEST (PresetGrid, ShowsTheUsedControlsAndTheGroupsOfItsPage)
{
    GridOnFixture f;

    f.grid.reload (0);
    // Only the used controls of page 0 are shown, in document order.
    EXPECT_EQ (tileNames (f.grid).joinIntoString (","),
               "Cutoff@0,Wave@1,Trigger@2,Pluck@6,Amp Env@7,Op 1 EG@8,Drive@12");
    for (auto* tile : childrenOf<Control> (f.grid))
    {
        SCOPED_TRACE (tile->getLabel());
        EXPECT_TRUE (tile->isVisible());
        EXPECT_EQ (tile->getBounds(), childrenOf<Slot> (f.grid)[tile->getSlot()]->getBounds());
        // The component id is page * 36 + slot: on page 0 it equals the slot, and on page 1 Mute
        // at slot 7 gets "43".
        EXPECT_EQ (tile->getComponentID(), juce::String (tile->getSlot()));
    }

    const auto groups = childrenOf<Group> (f.grid);
    ASSERT_EQ (groups.size(), 2);
    EXPECT_EQ (groups[0]->getLabel(), "Filter");
    // A group is 12 high at the top of its strip and spans columns, so three columns give 3 * 120
    // + 2 * 10 = 380.
    EXPECT_EQ (groups[0]->getBounds(), juce::Rectangle<int> (10, 10, 380, 12));
    EXPECT_EQ (groups[1]->getBounds(), juce::Rectangle<int> (10, 88, 380, 12));
    // Program info is the one-based page and the two-digit one-based cell: page 0, cell 0 reads
    // "1-01" and page 1, cell 35 reads "2-36".
    EXPECT_EQ (childrenOf<Slot> (f.grid)[0]->getProgramInfo(), "1-01");

    f.grid.reload (1);
    EXPECT_EQ (tileNames (f.grid).joinIntoString (","), "Volume@0,Mute@7,Mode@8");
    EXPECT_EQ (childrenOf<Control> (f.grid)[1]->getComponentID(), "43");
    ASSERT_EQ (childrenOf<Group> (f.grid).size(), 1);
    EXPECT_EQ (childrenOf<Group> (f.grid)[0]->getBounds(), juce::Rectangle<int> (140, 88, 380, 12));
    EXPECT_EQ (childrenOf<Slot> (f.grid)[35]->getProgramInfo(), "2-36");

    // A page beyond the preset's pages still reloads, with no tiles or groups, and its cells still
    // number themselves, here "5-01".
    f.grid.reload (4);
    EXPECT_TRUE (childrenOf<Control> (f.grid).isEmpty());
    EXPECT_TRUE (childrenOf<Group> (f.grid).isEmpty());
    EXPECT_EQ (childrenOf<Slot> (f.grid)[0]->getProgramInfo(), "5-01");
}

TEST (PresetGrid, LeavesOutRemovedControlsAndCellsOutsideTheGrid)
{
    Model::Preset preset;
    ASSERT_TRUE (preset.importJson (R"({
        "controls": [ { "id": 0, "pageId": 1, "name": "Zero", "type": "fader" },
                      { "id": -3, "pageId": 1, "name": "Negative", "type": "fader" },
                      { "id": 5, "pageId": 1, "name": "Removed", "type": "pad" },
                      { "id": 6, "pageId": 1, "name": "Shown", "type": "pad" } ],
        "groups": [ { "pageId": 1, "name": "Below", "bounds": [ 0, 480, 146, 16 ] },
                    { "pageId": 1, "name": "Left", "bounds": [ -300, 0, 146, 16 ] },
                    { "pageId": 1, "name": "Wide", "bounds": [ 730, 0, 99999999, 16 ] },
                    { "pageId": 1, "name": "Backwards", "bounds": [ 0, 0, -500, 16 ] } ] })"));
    // The record at page 0, cell 4 (id 5) is marked removed, so its tile must not appear; ids 0
    // and -3 fall outside the cells.
    preset.getControl (0, 4).isUsed = false;

    PresetGrid grid (preset);
    grid.setSize (790, 500);
    grid.reload (0);

    // Only id 6, at cell 5, is left to show.
    EXPECT_EQ (tileNames (grid).joinIntoString (","), "Shown@5");

    // Below and Left fall outside the grid and are dropped. Wide starts at column 5 (x 660) and
    // its huge width does not wrap below one cell, while Backwards gets zero width rather than a
    // negative one.
    const auto groups = childrenOf<Group> (grid);
    ASSERT_EQ (groups.size(), 2);
    EXPECT_EQ (groups[0]->getLabel(), "Wide");
    EXPECT_EQ (groups[0]->getX(), 660);
    EXPECT_GE (groups[0]->getWidth(), 120);
    EXPECT_EQ (groups[1]->getLabel(), "Backwards");
    EXPECT_EQ (groups[1]->getWidth(), 0);
}
