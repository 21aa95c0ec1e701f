/*
 * Drives a PresetGrid, loaded from a two-page fixture preset, with a synthetic mouse inside a test
 * window. It checks what presses, drags and releases of its tiles do to the grid's children, to
 * the preset's control records and to the grid's two callbacks. The fixture records each onClick
 * as a (page, slot) point and each onControlMove as a Move, so tests read them back after a
 * gesture. Helpers find tiles (Control children) and cells (Slot children) by slot number.
 * gridTraces keeps only the grid's "Placing"/"Replacing" lines from captured standard error.
 * Because the fixture's state carries over between cases, several looping tests clear the recorded
 * clicks or moves and reload the page between rounds.
 */
#include "views/Fader.h"
#include "views/List.h"
#include "views/PresetGrid.h"

#include "support/ComponentImage.h"
#include "support/Fixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/StderrCapture.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

namespace
{
struct Move
{
    // Field order matches the order of onControlMove's arguments: from page, from slot, to page,
    // to slot.
    int fromPage, fromSlot, toPage, toSlot;
};

class GridWithMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preset must be imported before reload (0), because the grid builds page 0's tiles
        // from the records present at that moment.
        ASSERT_TRUE (preset.importJson (loadFixture ("preset/two-pages.json")));
        grid.setSize (790, 500);
        grid.reload (0);
        grid.onClick = [this] (int page, int slot) { clicks.add ({ page, slot }); };
        grid.onControlMove = [this] (int fp, int fs, int tp, int ts) { moves.push_back ({ fp, fs, tp, ts }); };
        window = std::make_unique<TestWindow> (grid);
        mouse = std::make_unique<MouseDriver> (grid);
    }

    void TearDown() override
    {
        // Resets the driver before the window, the reverse of SetUp. Both are reset while grid and
        // preset, declared earlier, still exist.
        mouse.reset();
        window.reset();
    }

    Control* tileAt (int slot)
    {
        // Linear search over the grid's direct children for the first Control on `slot`. It
        // returns nullptr for an empty cell or a control without a tile. Since moved tiles change
        // their slot, the lookup follows a drop.
        for (auto* child : grid.getChildren())
            if (auto* tile = dynamic_cast<Control*> (child))
                if (tile->getSlot() == slot)
                    return tile;
        return nullptr;
    }

    Slot* cellAt (int slot)
    {
        // centreOf dereferences this result unchecked, so callers must pass a slot that has a cell
        // on the shown page.
        for (auto* child : grid.getChildren())
            if (auto* cell = dynamic_cast<Slot*> (child))
                if (cell->getId() == slot)
                    return cell;
        return nullptr;
    }

    // The centre of cell `slot`, in grid coordinates.
    juce::Point<int> centreOf (int slot) { return cellAt (slot)->getBounds().getCentre(); }

    // The grid's own traces, without what the X server has to say.
    static juce::StringArray gridTraces (StderrCapture& capture)
    {
        juce::StringArray traces;
        for (const auto& line : capture.lines())
            if (line.startsWith ("Placing") || line.startsWith ("Replacing"))
                traces.add (line);
        return traces;
    }

    juce::String tileName (int slot)
    {
        auto* tile = tileAt (slot);
        // Returns "-" when no tile is found, so expectations compare plain strings instead of
        // checking for null.
        return tile != nullptr ? tile->getLabel() : juce::String ("-");
    }

    // Presses the tile on `fromSlot`, drags it through `path` and releases it at the last point.
    void drag (int fromSlot, const juce::Array<juce::Point<int>>& path)
    {
        auto* tile = tileAt (fromSlot);
        // A fatal assertion inside a void helper only returns from drag; the calling test goes on
        // with its next checks.
        ASSERT_NE (tile, nullptr);
        mouse->dragAndDrop (*tile, grid, path);
    }

    int recordsOn (int page, int slot)
    {
        int count = 0;
        for (const auto& control : preset.getAllControls())
            count += control.pageNumber == page && control.slot == slot ? 1 : 0;
        return count;
    }

    Model::Preset preset;
    PresetGrid grid{ preset };
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    juce::Array<juce::Point<int>> clicks;
    std::vector<Move> moves;
};
} // namespace

TEST_F (GridWithMouse, ATileReleasedOverItsOwnCellIsAClick)
{
    const auto start = centreOf (1);
    struct Case
    {
        const char* what;
        juce::Array<juce::Point<int>> path;
    };
    const Case cases[] = {
        { "pressed and released", {} },
        { "moved a little", { start + juce::Point<int> (8, 5), start + juce::Point<int> (20, 10) } },
        { "dragged away and back", { centreOf (4), centreOf (10), start } },
        { "dragged only into the gap beside its cell", { start + juce::Point<int> (-62, 0) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clicks.clear();
        auto* tile = tileAt (1);
        ASSERT_NE (tile, nullptr);

        // dragAndDrop releases at the path's last point; an empty path is replaced by the centre,
        // so that case is a press and release in place.
        mouse->dragAndDrop (*tile, grid, c.path.isEmpty() ? juce::Array<juce::Point<int>>{ start } : c.path);

        ASSERT_EQ (clicks.size(), 1);
        EXPECT_EQ (clicks[0], juce::Point<int> (0, 1));
        EXPECT_TRUE (moves.empty());
        // The same tile object, snapped back to its cell, with its record untouched.
        EXPECT_EQ (tileAt (1), tile);
        EXPECT_EQ (tile->getBounds(), cellAt (1)->getBounds());
        EXPECT_EQ (preset.getControl (0, 1).name, "Wave");
    }
}

TEST_F (GridWithMouse, ADropOnAnEmptyCellMovesOnlyThatControl)
{
    StderrCapture capture;
    // The path crosses tile 1 (Wave) on its way to empty cell 4. Passing over a tile swaps
    // nothing; only the release counts, giving a single move and a single "Placing" trace.
    drag (0, { centreOf (1), centreOf (4) });

    EXPECT_EQ (preset.getAllControls()[0].slot, 4);
    EXPECT_EQ (preset.getAllControls()[0].pageNumber, 0);
    EXPECT_EQ (preset.getControl (0, 1).name, "Wave");
    ASSERT_EQ (moves.size(), 1u);
    EXPECT_EQ (moves[0].fromSlot, 0);
    EXPECT_EQ (moves[0].toSlot, 4);
    EXPECT_EQ (moves[0].fromPage, 0);
    EXPECT_EQ (moves[0].toPage, 0);
    EXPECT_TRUE (clicks.isEmpty());

    EXPECT_EQ (tileName (4), "Cutoff");
    EXPECT_EQ (tileName (0), "-");
    // The tile's component ID follows its new slot.
    EXPECT_EQ (tileAt (4)->getComponentID(), "4");
    EXPECT_EQ (tileAt (4)->getBounds(), cellAt (4)->getBounds());
    EXPECT_FALSE (cellAt (4)->isDragTarget());
    EXPECT_EQ (gridTraces (capture), juce::StringArray ("Placing to: page: 0 slot: 4"));
}

TEST_F (GridWithMouse, ADropOnAnotherTileSwapsTheTwoControls)
{
    struct Case
    {
        int from, to;
        const char* fromName;
        const char* toName;
    };
    // The first two rows swap cells 0 and 1 and then swap them back, which is why their names are
    // reversed; the third row swaps another pair on the same page.
    const Case cases[] = { { 0, 1, "Cutoff", "Wave" }, { 0, 1, "Wave", "Cutoff" }, { 8, 12, "Op 1 EG", "Drive" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " onto " + juce::String (c.to));
        moves.clear();
        ASSERT_EQ (tileName (c.from), c.fromName);
        StderrCapture capture;

        drag (c.from, { centreOf (c.to) });

        EXPECT_EQ (tileName (c.to), c.fromName);
        EXPECT_EQ (tileName (c.from), c.toName);
        EXPECT_EQ (preset.getControl (0, c.to).name, c.fromName);
        EXPECT_EQ (preset.getControl (0, c.from).name, c.toName);
        ASSERT_EQ (moves.size(), 1u);
        EXPECT_EQ (moves[0].fromSlot, c.from);
        EXPECT_EQ (moves[0].toSlot, c.to);
        const juce::StringArray traces{ "Replacing page: 0 slot: " + juce::String (c.from),
                                        "Placing to: page: 0 slot: " + juce::String (c.to) };
        EXPECT_EQ (gridTraces (capture), traces);
    }
}

TEST_F (GridWithMouse, ADropNeverLeavesTwoRecordsOnOneCell)
{
    // Cell 13 holds a control of a kind without a tile; cell 2 a removed one.
    preset.getControl (0, 2).isUsed = false;
    // Reload is needed so the grid drops the tile of the control marked unused.
    grid.reload (0);
    ASSERT_EQ (tileName (13), "-");
    ASSERT_EQ (tileName (2), "-");

    struct Case
    {
        int from, to;
        const char* hidden;
    };
    // Each drop lands on a cell whose record has no tile. The hidden record moves to the source
    // cell, so both cells keep exactly one record and the source shows no tile.
    const Case cases[] = { { 0, 13, "Mystery" }, { 1, 2, "Trigger" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hidden);
        const auto moved = tileName (c.from);
        StderrCapture capture;

        drag (c.from, { centreOf (c.to) });

        EXPECT_EQ (recordsOn (0, c.to), 1);
        EXPECT_EQ (recordsOn (0, c.from), 1);
        EXPECT_EQ (preset.getControl (0, c.to).name, moved);
        EXPECT_EQ (preset.getControl (0, c.from).name, c.hidden);
        EXPECT_EQ (tileName (c.to), moved);
        EXPECT_EQ (tileName (c.from), "-");
        EXPECT_TRUE (gridTraces (capture).contains ("Replacing page: 0 slot: " + juce::String (c.from)));
    }
}

TEST_F (GridWithMouse, TilesOfAPresetThatWasReplacedMoveNothing)
{
    // A fresh Preset's exports give the expected records, since the failed import leaves the
    // preset without controls while the grid still shows the old tiles.
    const auto emptyRecord = Model::Preset().exportControlJson (0, 4);
    ASSERT_FALSE (preset.importJson ("not a preset"));
    StderrCapture capture;

    drag (0, { centreOf (4) });

    EXPECT_TRUE (moves.empty());
    EXPECT_TRUE (clicks.isEmpty());
    EXPECT_TRUE (gridTraces (capture).isEmpty());
    EXPECT_TRUE (preset.getAllControls().isEmpty());
    EXPECT_EQ (preset.exportControlJson (0, 4), emptyRecord);
    EXPECT_EQ (preset.exportControlJson (0, 0), Model::Preset().exportControlJson (0, 0));
    EXPECT_EQ (tileAt (0), nullptr);
    EXPECT_EQ (tileAt (4), nullptr);
}

TEST_F (GridWithMouse, ATileReleasedOffTheCellsLandsOnTheLastCellItCrossed)
{
    struct Case
    {
        const char* what;
        juce::Point<int> releasedAt;
    };
    const Case cases[] = { { "outside the grid", { 900, 60 } }, { "in a gap between cells", { 135, 62 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        grid.reload (0);
        moves.clear();
        const auto name = tileName (12);

        // The path crosses cells 13, 14 and 20 and then ends off every cell, so the tile lands on
        // 20, the last cell crossed.
        drag (12, { centreOf (13), centreOf (14), centreOf (20), c.releasedAt });

        EXPECT_EQ (tileName (20), name);
        ASSERT_EQ (moves.size(), 1u);
        EXPECT_EQ (moves[0].toSlot, 20);
        // Puts the record back on 12; the reload at the start of the next round restores the tile
        // there, so every case starts from the same layout.
        preset.getControl (0, 20).slot = 12;
    }
}

TEST_F (GridWithMouse, APressRightAfterADropIsAClickOnTheNewTile)
{
    drag (0, { centreOf (4) });
    ASSERT_EQ (tileName (4), "Cutoff");
    moves.clear();

    // Tile 1 was only crossed during the drag; a click on it still reports its own slot.
    mouse->click (*tileAt (1));
    ASSERT_EQ (clicks.size(), 1);
    EXPECT_EQ (clicks[0], juce::Point<int> (0, 1));
    EXPECT_TRUE (moves.empty());

    mouse->click (*tileAt (4));
    EXPECT_EQ (clicks.getLast(), juce::Point<int> (0, 4));
    EXPECT_TRUE (moves.empty());
    EXPECT_EQ (tileName (4), "Cutoff");
}

TEST_F (GridWithMouse, TheCellOrTileUnderADraggedTileIsMarked)
{
    auto* dragged = tileAt (0);
    // Pressed but not released, so each dragTo below is a move during one drag.
    mouse->press (*dragged, dragged->getLocalBounds().getCentre());

    mouse->dragTo (grid, centreOf (4));
    EXPECT_TRUE (cellAt (4)->isDragTarget());

    mouse->dragTo (grid, centreOf (1));
    EXPECT_FALSE (cellAt (4)->isDragTarget());
    EXPECT_TRUE (tileAt (1)->isDragTarget());
    EXPECT_FALSE (cellAt (1)->isDragTarget());

    // In the gap between cells the mark stays on the last target, tile 1.
    mouse->dragTo (grid, { 135, 62 });
    EXPECT_TRUE (tileAt (1)->isDragTarget());

    // Over its own cell nothing is marked, and a release there is a click.
    mouse->dragTo (grid, centreOf (0));
    EXPECT_FALSE (tileAt (1)->isDragTarget());
    EXPECT_FALSE (cellAt (0)->isDragTarget());
    EXPECT_FALSE (dragged->isDragTarget());

    mouse->release (grid, centreOf (0));
    EXPECT_EQ (clicks.size(), 1);
}

TEST_F (GridWithMouse, ReleasesOnCellsAndGroupHeadersDoNothing)
{
    // Clicks land directly on an empty cell and on each Group header, never on a tile.
    mouse->click (*cellAt (20));
    for (auto* child : grid.getChildren())
        if (auto* group = dynamic_cast<Group*> (child))
            mouse->click (*group);

    EXPECT_TRUE (clicks.isEmpty());
    EXPECT_TRUE (moves.empty());
}

TEST_F (GridWithMouse, ADraggedTileFollowsThePointer)
{
    auto* tile = tileAt (0);
    const auto start = tile->getPosition();
    // The press offset (30, 20) is kept, so the tile moves by the pointer's travel alone: (57,
    // 31).
    mouse->press (*tile, { 30, 20 });
    mouse->dragTo (grid, start + juce::Point<int> (30 + 57, 20 + 31));

    EXPECT_EQ (tile->getPosition(), start + juce::Point<int> (57, 31));
    mouse->release (grid, start + juce::Point<int> (30 + 57, 20 + 31));
}

TEST_F (GridWithMouse, ATileWithoutADragCallbackStillMoves)
{
    juce::Component content;
    content.setSize (300, 200);
    // A Fader outside any grid: with no callbacks set, it still follows the pointer.
    Fader tile (0, 0, "Loose", "F45C51", { 10, 10, 120, 52 });
    content.addAndMakeVisible (tile);
    TestWindow looseWindow (content, { 900, 40 });
    MouseDriver looseMouse (content);

    looseMouse.press (tile, { 10, 10 });
    looseMouse.dragTo (content, { 100, 120 });
    looseMouse.release (content, { 100, 120 });

    // The tile starts at (10, 10) and is pressed at local (10, 10). Dragged to (100, 120), its
    // position is pointer minus offset: (90, 110).
    EXPECT_EQ (tile.getPosition(), juce::Point<int> (90, 110));
}

TEST_F (GridWithMouse, TheMouseBrightensATilesFillButNotItsAccent)
{
    auto* list = dynamic_cast<List*> (tileAt (1));
    ASSERT_NE (list, nullptr);
    // Parks the pointer in the grid's far corner, so the first image is taken without hover.
    mouse->moveTo (grid, { 785, 495 });

    const auto before = ComponentImage::render (*list);
    mouse->moveTo (*list, { 60, 45 });
    const auto hovered = ComponentImage::render (*list);
    mouse->moveTo (grid, { 785, 495 });
    const auto after = ComponentImage::render (*list);

    // The left dot keeps its colour; the other two light up.
    EXPECT_EQ (before.getPixelAt (50, 23), hovered.getPixelAt (50, 23));
    EXPECT_NE (before.getPixelAt (60, 23), hovered.getPixelAt (60, 23));
    EXPECT_NE (before.getPixelAt (69, 23), hovered.getPixelAt (69, 23));
    // Comparing the after image with the before image shows the brightening is undone once the
    // pointer leaves.
    EXPECT_EQ (before.getPixelAt (60, 23), after.getPixelAt (60, 23));
}
