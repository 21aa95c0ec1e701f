/*
 * Tests SnapshotGrid, which shows the cells of one bank of a Model::Snapshot document, by
 * pressing, dragging and releasing tiles through a real window. GridWindow imports JSON into the
 * document and records the grid's onClick and onSnapshotMove calls. It then puts the grid in a
 * 790x500 content component and runs posted messages so the grid is laid out before a test starts.
 * Each test reloads a bank and checks cell captions and layout, drag marks, the slots and order of
 * records after a drop, the reported clicks and moves, and where tiles end up.
 */
#include "views/SnapshotGrid.h"

#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// The grid in a window of its own, so that the mouse takes the framework's own
// delivery path to the cells and tiles.
struct GridWindow
{
    // EXPECT rather than ASSERT, since fatal gtest assertions need a void function and cannot be
    // used in a constructor.
    explicit GridWindow (const juce::String& json)
    {
        EXPECT_TRUE (document.importJson (json));
        grid.onClick = [this] (int bankNumber, int slot) { clicks.add ({ bankNumber, slot }); };
        grid.onSnapshotMove = [this] (int sourceBank, int sourceSlot, int destBank, int destSlot) {
            moves.add ({ sourceBank, sourceSlot, destBank, destSlot });
        };

        content.setSize (790, 500);
        content.addAndMakeVisible (grid);
        grid.setBounds (content.getLocalBounds());
        // Window and driver are optional so they are built only after the content is sized and
        // holds the grid, and in that order.
        window.emplace (content);
        driver.emplace (content);
        EXPECT_TRUE (MessageLoop::runPosted());
    }

    Slot& cell (int slot)
    {
        // Relies on the grid's first children being its cells in slot order, so child index equals
        // slot; the jassert checks the id.
        auto* cell = dynamic_cast<Slot*> (grid.getChildComponent (slot));
        jassert (cell != nullptr && cell->getId() == slot);
        return *cell;
    }

    juce::Array<Snapshot*> tiles()
    {
        // Tiles in child order, which the first test expects to follow the order of records in the
        // list.
        juce::Array<Snapshot*> found;

        for (auto* child : grid.getChildren())
            if (auto* tile = dynamic_cast<Snapshot*> (child))
                found.add (tile);

        return found;
    }

    Snapshot* tileOn (int slot)
    {
        for (auto* tile : tiles())
            if (tile->getSlot() == slot)
                return tile;

        return nullptr;
    }

    // The centre of cell `slot`, in grid coordinates.
    juce::Point<int> centreOf (int slot) { return cell (slot).getBounds().getCentre(); }

    // Presses tile `slot` at its centre and drags it so that its centre passes
    // over each of `points` (grid coordinates).
    void pressAndDrag (int slot, std::initializer_list<juce::Point<int>> points)
    {
        // Tile bounds equal cell bounds, so the cell centre is also the grabbed tile's centre.
        const auto grab = centreOf (slot);
        mouse().press (grid, grab);

        for (auto point : points)
            mouse().dragTo (grid, point);
    }

    // The document comes before the grid, which is built from it, and content comes before the
    // window that wraps it.
    Model::Snapshot document;
    juce::Component content;
    SnapshotGrid grid{ document };
    std::optional<TestWindow> window;
    std::optional<MouseDriver> driver;
    MouseDriver& mouse() { return *driver; }
    juce::Array<std::array<int, 2>> clicks;
    juce::Array<std::array<int, 4>> moves;
};

// Only slots 7 and 3 show tiles for bank 0: slot 12 belongs to bank 1, and slots 40 and -1 lie
// outside the grid's cells, as the first test's count of two tiles shows.
const char* const bankZero = R"([
  { "slot": 7, "name": "Seven", "bankNumber": 0, "color": "F45C51" },
  { "slot": 3, "name": "Three", "bankNumber": 0, "color": "529DEC" },
  { "slot": 12, "name": "Other bank", "bankNumber": 1, "color": "FFFFFF" },
  { "slot": 40, "name": "Off the grid", "bankNumber": 0, "color": "FFFFFF" },
  { "slot": -1, "name": "Before the grid", "bankNumber": 0, "color": "FFFFFF" }
])";
} // namespace

TEST (SnapshotGrid, ShowsTheCellsOfOneBankRowByRowAndATileOnEachUsedRecordOfIt)
{
    GridWindow window (bankZero);
    // An unused record on slot 20, which must show no tile.
    window.document.getAll().add ({ 20, 0, "C44795", "Removed", false });
    // Bank 2 has no records, so there are no tiles, yet every caption still names bank 2.
    window.grid.reload (2);

    for (int slot = 0; slot < SnapshotGrid::numSlots; ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (window.cell (slot).getProgramInfo(), Snapshot::formatProgramInfo (2, slot));
        EXPECT_EQ (window.cell (slot).getName(), "slot");

        const auto bounds = window.cell (slot).getBounds();
        EXPECT_GT (bounds.getWidth(), 100);
        EXPECT_GT (bounds.getHeight(), 60);

        // Rows hold six cells: a cell not starting a row shares its left neighbour's top and sits
        // right of it.
        if (slot % 6 != 0)
        {
            EXPECT_EQ (bounds.getY(), window.cell (slot - 1).getY());
            EXPECT_GT (bounds.getX(), window.cell (slot - 1).getRight());
        }

        // Columns line up with the cell six slots earlier, one row higher.
        if (slot >= 6)
        {
            EXPECT_EQ (bounds.getX(), window.cell (slot - 6).getX());
            EXPECT_GT (bounds.getY(), window.cell (slot - 6).getBottom());
        }
    }

    EXPECT_TRUE (window.tiles().isEmpty());
    // The cells keep about an 8-pixel margin: the first starts at (8, 8) and the last ends near
    // (782, 492) in the 790x500 grid.
    EXPECT_EQ (window.cell (0).getPosition(), juce::Point<int> (8, 8));
    EXPECT_NEAR (window.cell (35).getRight(), 782, 1);
    EXPECT_NEAR (window.cell (35).getBottom(), 492, 1);

    window.grid.reload (0);
    const auto tiles = window.tiles();
    ASSERT_EQ (tiles.size(), 2);

    struct Expected
    {
        int slot;
        const char* name;
        juce::uint32 argb;
    };
    // Expected in list order, 7 before 3, with each colour drawn at alpha 0x77.
    const Expected expected[] = { { 7, "Seven", 0x77F45C51 }, { 3, "Three", 0x77529DEC } };

    for (int i = 0; i < tiles.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (tiles[i]->getSlot(), expected[i].slot);
        EXPECT_EQ (tiles[i]->getLabel(), expected[i].name);
        EXPECT_EQ (tiles[i]->getColour().getARGB(), expected[i].argb);
        EXPECT_EQ (tiles[i]->getBounds(), window.cell (expected[i].slot).getBounds());
        EXPECT_TRUE (tiles[i]->isVisible());
        EXPECT_EQ (window.cell (expected[i].slot).getProgramInfo(), tiles[i]->getProgramInfo());
    }
}

TEST (SnapshotGrid, DraggingMarksTheEmptyCellOrTheOtherTileUnderTheCentreAndClearsThePreviousMark)
{
    GridWindow window (bankZero);
    window.grid.reload (0);

    window.pressAndDrag (7, { window.centreOf (8) });
    EXPECT_TRUE (window.cell (8).isDragTarget());

    // Moving on to the tile over slot 3 clears the empty cell's mark and marks the tile rather
    // than its cell.
    window.mouse().dragTo (window.grid, window.centreOf (3));
    EXPECT_FALSE (window.cell (8).isDragTarget());
    EXPECT_TRUE (window.tileOn (3)->isDragTarget());
    EXPECT_FALSE (window.cell (3).isDragTarget());

    // Over the gap between two cells: the marks stay.
    const auto gap = juce::Point<int> (window.cell (3).getRight() + 4, window.centreOf (3).y);
    window.mouse().dragTo (window.grid, gap);
    EXPECT_TRUE (window.tileOn (3)->isDragTarget());

    // Back over the dragged tile's own cell, every mark is cleared.
    window.mouse().dragTo (window.grid, window.centreOf (7));
    EXPECT_FALSE (window.tileOn (3)->isDragTarget());
    EXPECT_FALSE (window.tileOn (7)->isDragTarget());
    EXPECT_FALSE (window.cell (7).isDragTarget());

    window.mouse().release (window.grid, window.centreOf (7));
}

TEST (SnapshotGrid, ADropMovesOrSwapsTheRecordsAndReportsBothPlaces)
{
    struct Case
    {
        const char* label;
        const char* json;
        int source;
        int target;
        // Slots of the list's records after the drop, in list order.
        std::vector<int> slotsAfter;
    };
    // An empty target changes the dragged record's slot in place; a tile or an unused record on
    // the target swaps slots with it, and the list order is kept.
    const Case cases[] = {
        { "onto an empty cell", bankZero, 7, 9, { 9, 3, 12, 40, -1 } },
        { "onto a tile later in the list", bankZero, 7, 3, { 3, 7, 12, 40, -1 } },
        { "onto a tile earlier in the list", bankZero, 3, 7, { 3, 7, 12, 40, -1 } },
        { "onto a cell that holds a removed record",
          R"([ { "slot": 7, "name": "Seven", "bankNumber": 0, "color": "F45C51" },
               { "slot": 9, "name": "Gone", "bankNumber": 0, "color": "" } ])",
          7,
          9,
          { 9, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        GridWindow window (c.json);

        // Only the removed-record case has two records; its second is set unused so the target
        // cell shows no tile.
        if (window.document.getAll().size() == 2)
            window.document.getAll().getReference (1).isUsed = false;

        window.grid.reload (0);
        const auto draggedName = window.document.get (0, c.source).name;

        // A first step off the centre by (30, 10) makes this a drag before the target is crossed.
        window.pressAndDrag (c.source, { window.centreOf (c.source).translated (30, 10), window.centreOf (c.target) });
        window.mouse().release (window.grid, window.centreOf (c.target));

        const auto& records = window.document.getAll();
        ASSERT_EQ (records.size(), (int) c.slotsAfter.size());

        for (int i = 0; i < records.size(); ++i)
            EXPECT_EQ (records[i].slot, c.slotsAfter[(size_t) i]) << "record " << i;

        EXPECT_EQ (window.document.get (0, c.target).name, draggedName);
        EXPECT_TRUE (window.clicks.isEmpty());
        ASSERT_EQ (window.moves.size(), 1);
        EXPECT_EQ (window.moves[0], (std::array<int, 4>{ 0, c.source, 0, c.target }));

        ASSERT_NE (window.tileOn (c.target), nullptr);
        EXPECT_EQ (window.tileOn (c.target)->getLabel(), draggedName);
        EXPECT_EQ (window.tileOn (c.target)->getBounds(), window.cell (c.target).getBounds());
        EXPECT_FALSE (window.cell (c.target).isDragTarget());
    }
}

TEST (SnapshotGrid, ATileReleasedOffTheGridLandsOnTheLastCellItCrossed)
{
    GridWindow window (bankZero);
    window.grid.reload (0);

    // The drag leaves the grid at x 900 after crossing cell 11, and the release lands outside
    // every cell, so cell 11 receives the tile.
    window.pressAndDrag (7, { window.centreOf (8), window.centreOf (11), { 900, 120 } });
    window.mouse().release (window.content, { 780, 120 });

    EXPECT_EQ (window.document.get (0, 11).name, "Seven");
    ASSERT_EQ (window.moves.size(), 1);
    EXPECT_EQ (window.moves[0], (std::array<int, 4>{ 0, 7, 0, 11 }));
    EXPECT_EQ (window.tileOn (11)->getBounds(), window.cell (11).getBounds());
}

TEST (SnapshotGrid, ReleasingATileOverItsOwnCellIsAClickThatChangesNothing)
{
    GridWindow window (bankZero);
    window.grid.reload (0);
    const auto before = window.document.exportJson();

    // The very first action after the grid was built.
    window.mouse().click (*window.tileOn (3));
    ASSERT_EQ (window.clicks.size(), 1);
    EXPECT_EQ (window.clicks[0], (std::array<int, 2>{ 0, 3 }));

    // Right after another tile was dropped elsewhere.
    window.pressAndDrag (7, { window.centreOf (20) });
    window.mouse().release (window.grid, window.centreOf (20));
    ASSERT_EQ (window.moves.size(), 1);
    window.mouse().click (*window.tileOn (3));
    ASSERT_EQ (window.clicks.size(), 2);
    EXPECT_EQ (window.clicks[1], (std::array<int, 2>{ 0, 3 }));

    // Dragged a little, and away and back, with the centre ending over its own cell.
    window.pressAndDrag (3, { window.centreOf (3).translated (12, 9) });
    // An offset of (12, 9) leaves the centre over its own cell, so the release counts as a click,
    // as does going away and back.
    window.mouse().release (window.grid, window.centreOf (3).translated (12, 9));
    window.pressAndDrag (3, { window.centreOf (4), window.centreOf (3) });
    window.mouse().release (window.grid, window.centreOf (3));

    ASSERT_EQ (window.clicks.size(), 4);
    EXPECT_EQ (window.clicks[3], (std::array<int, 2>{ 0, 3 }));
    EXPECT_EQ (window.moves.size(), 1);
    EXPECT_EQ (window.tileOn (3)->getBounds(), window.cell (3).getBounds());
    EXPECT_FALSE (window.cell (4).isDragTarget());

    // Putting the one real move back from slot 20 to 7 restores the exported JSON, so none of the
    // clicks changed anything.
    window.document.get (0, 20).slot = 7;
    EXPECT_EQ (window.document.exportJson(), before);
}

TEST (SnapshotGrid, TilesOfAListThatWasReplacedMoveNothing)
{
    GridWindow window (bankZero);
    window.grid.reload (0);
    // The failed import empties the list while the old tiles stay on screen.
    ASSERT_FALSE (window.document.importJson ("not JSON"));

    window.pressAndDrag (7, { window.centreOf (9) });
    window.mouse().release (window.grid, window.centreOf (9));

    // A drop from such a stale tile reports no move, writes nothing and leaves the grid without
    // tiles.
    EXPECT_TRUE (window.moves.isEmpty());
    EXPECT_TRUE (window.document.getAll().isEmpty());
    EXPECT_EQ (window.document.get (0, 9).name, "");
    EXPECT_TRUE (window.tiles().isEmpty());
}
