// What the "Logs" page and the "MIDI" page have in common: the lines they keep,
// how the table follows them, "Clear log" and the right-click trace.

#include "shell/LogView.h"
#include "shell/MidiView.h"

#include "support/LogTableCells.h"
#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/StderrCapture.h"
#include "support/TestWindow.h"
#include "support/Traces.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
// Column 2 shows the text of a line without commas on both pages ("Message"
// on the log page, "Port" on the monitor).
constexpr int textColumn = 2;

juce::String lineNumbered (int i) { return juce::String (1000 + i) + " line " + juce::String (i); }
juce::String textOfLine (int i) { return "line " + juce::String (i); }

template <typename Page>
struct LogTables : public ::testing::Test
{
    Page page;
    // Declared after `page`, so it is bound only once the page exists; swapping the two members
    // would bind it to an unbuilt page.
    juce::TableListBox& table = LogTableCells::tableOf (page);

    LogTables() { page.setSize (700, 400); }

    static juce::StringArray expectedColumns()
    {
        if constexpr (std::is_same_v<Page, LogView>)
            return { "Time", "Message" };
        else
            return { "Time", "Port", "Message", "Channel", "Data" };
    }

    // Counts rows through the table's model, which is what the table itself paints from.
    int rows() { return table.getModel()->getNumRows(); }

    void writeLines (int first, int count)
    {
        for (int i = first; i < first + count; ++i)
            page.write (lineNumbered (i));
    }

    // Gives nullptr when no child button has that text, so callers assert on the result before
    // clicking.
    juce::TextButton* button (const juce::String& text)
    {
        for (auto* child : page.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;

        return nullptr;
    }

    // Whether the row of `row` lies wholly within the table's visible rows.
    bool rowIsOnScreen (int row)
    {
        // Both rectangles are in the table's own coordinates, so a row counts as on screen only if
        // its top and bottom both fall inside the viewport.
        const auto area = table.getRowPosition (row, true);
        const auto visible = table.getViewport()->getBounds();
        return area.getY() >= visible.getY() && area.getBottom() <= visible.getBottom();
    }
};

using Pages = ::testing::Types<LogView, MidiView>;
TYPED_TEST_SUITE (LogTables, Pages);
} // namespace

TYPED_TEST (LogTables, KeepTheNewest1999LinesEachFurtherLineDroppingExactlyTheOldest)
{
    this->writeLines (0, 1999);
    ASSERT_EQ (this->rows(), 1999);
    EXPECT_TRUE (LogTableCells::shows (this->table, 0, textColumn, textOfLine (0)));
    EXPECT_TRUE (LogTableCells::shows (this->table, 1998, textColumn, textOfLine (1998)));

    for (int extra = 1; extra <= 3; ++extra)
    {
        SCOPED_TRACE (extra);
        this->page.write (lineNumbered (1998 + extra));

        EXPECT_EQ (this->rows(), 1999);
        EXPECT_TRUE (LogTableCells::shows (this->table, 0, textColumn, textOfLine (extra)));
        EXPECT_TRUE (LogTableCells::shows (this->table, 1, textColumn, textOfLine (extra + 1)));
        EXPECT_TRUE (LogTableCells::shows (this->table, 1998, textColumn, textOfLine (1998 + extra)));
    }

    // Rows past the stored lines paint as an empty line.
    EXPECT_TRUE (LogTableCells::shows (this->table, 1999, textColumn, {}));
    // A negative row is out of range as well, and its time column reads as midnight.
    EXPECT_TRUE (LogTableCells::shows (this->table, -1, 1, "00:00:00.000"));
}

TYPED_TEST (LogTables, LinesAreShownAsWrittenWithTheirTimeOfDay)
{
    // 3723004 ms is 3600000 + 120000 + 3004, that is 1 h 2 min 3.004 s, shown as 01:02:03.004.
    this->page.write ("3723004 text with  two blanks");
    this->page.write ("");

    EXPECT_TRUE (LogTableCells::shows (this->table, 0, 1, "01:02:03.004"));
    EXPECT_TRUE (LogTableCells::shows (this->table, 0, textColumn, "text with  two blanks"));
    // An empty line has no number, so its time is zero and its text is empty.
    EXPECT_TRUE (LogTableCells::shows (this->table, 1, 1, "00:00:00.000"));
    EXPECT_TRUE (LogTableCells::shows (this->table, 1, textColumn, {}));

    // The check itself tells texts apart.
    EXPECT_FALSE (LogTableCells::shows (this->table, 0, textColumn, "text with two blanks"));
}

TYPED_TEST (LogTables, AfterTheTurnTheTableShowsTheNewestLineAtTheBottom)
{
    this->writeLines (0, 100);
    // Scrolling to the newest line happens through the message loop, so the posted work must run
    // before the viewport is checked.
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_TRUE (this->rowIsOnScreen (99));
    EXPECT_FALSE (this->rowIsOnScreen (0));
    // A vertical position of 1.0 means the table is scrolled fully to the bottom.
    EXPECT_EQ (this->table.getVerticalPosition(), 1.0);

    // Scrolled up by the user: the next line brings the bottom back.
    this->table.setVerticalPosition (0.0);
    ASSERT_TRUE (this->rowIsOnScreen (0));
    this->page.write (lineNumbered (100));
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_TRUE (this->rowIsOnScreen (100));
    EXPECT_FALSE (this->rowIsOnScreen (0));
}

TYPED_TEST (LogTables, AFullTableKeepsItsSelectedRowNumbersAsLinesMoveUp)
{
    this->writeLines (0, 1999);
    ASSERT_TRUE (MessageLoop::runPosted());
    this->table.selectRow (5);

    this->page.write (lineNumbered (1999));
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_EQ (this->table.getNumSelectedRows(), 1);
    EXPECT_TRUE (this->table.isRowSelected (5));
    EXPECT_TRUE (LogTableCells::shows (this->table, 5, textColumn, textOfLine (6), true));
}

TYPED_TEST (LogTables, ClearLogEmptiesTheTableAndTheNextLineStartsAtRowZero)
{
    TestWindow window (this->page);
    MouseDriver mouse (this->page);

    this->writeLines (0, 5);
    ASSERT_TRUE (MessageLoop::runPosted());
    this->table.selectRow (1);
    // The third argument false keeps row 1 selected, so two rows are selected when Clear log is
    // clicked.
    this->table.selectRow (3, false, false);

    auto* clear = this->button ("Clear log");
    ASSERT_NE (clear, nullptr);
    ASSERT_TRUE (clear->isVisible());
    mouse.click (*clear);

    EXPECT_EQ (this->rows(), 0);
    EXPECT_EQ (this->table.getNumSelectedRows(), 0);

    this->page.write (lineNumbered (7));
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_EQ (this->rows(), 1);
    EXPECT_TRUE (LogTableCells::shows (this->table, 0, textColumn, textOfLine (7)));
}

TYPED_TEST (LogTables, ARightClickOnACellOnlyTracesDetailPlease)
{
    TestWindow window (this->page);
    MouseDriver mouse (this->page);
    this->writeLines (0, 3);
    ASSERT_TRUE (MessageLoop::runPosted());

    StderrCapture traces;

    // A left click selects and traces nothing.
    auto* row0 = this->table.getComponentForRowNumber (0);
    ASSERT_NE (row0, nullptr);
    mouse.click (*row0);
    EXPECT_TRUE (this->table.isRowSelected (0));
    EXPECT_TRUE (applicationTraces (traces).isEmpty());

    // Right-clicks on row 2, first in the time column and then in the text column.
    for (int column = 1; column <= 2; ++column)
        LogTableCells::rightClick (this->page, this->table, 2, column);

    // Each right-click traces once and removes no line.
    EXPECT_EQ (applicationTraces (traces), juce::StringArray ("detail please", "detail please"));
    EXPECT_EQ (this->rows(), 3);
}

TYPED_TEST (LogTables, ColumnsAreInTheirOrderAndNotSortable)
{
    auto& header = this->table.getHeader();
    const auto names = this->expectedColumns();
    ASSERT_EQ (header.getNumColumns (true), names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i]);
        // Column ids start at 1 and follow the display order.
        EXPECT_EQ (header.getColumnIdOfIndex (i, true), i + 1);
        EXPECT_EQ (header.getColumnName (i + 1), names[i]);
    }

    // A click on a column's header sorts only a sortable column.
    for (int id = 1; id <= names.size(); ++id)
        header.columnClicked (id, juce::ModifierKeys());

    EXPECT_EQ (header.getSortColumnId(), 0);

    // Several rows can be selected at once.
    this->writeLines (0, 4);
    // Nothing runs the message loop here, so the table is told of the new rows before they are
    // selected.
    this->table.updateContent();
    this->table.selectRow (1);
    this->table.selectRow (3, false, false);
    EXPECT_EQ (this->table.getNumSelectedRows(), 2);
}
