/*
 * Helpers for a log page's table. They find its TableListBox, check that a cell paints exactly the
 * pixels LogTableCell::paintText gives for the expected text, and right-click a cell through the
 * window's peer, so the table receives the same mouse events a user's click would produce.
 */
#include "support/LogTableCells.h"

#include "shell/LogTableCell.h"
#include "support/ComponentImage.h"

juce::TableListBox& LogTableCells::tableOf (juce::Component& page)
{
    for (auto* child : page.getChildren())
        if (auto* table = dynamic_cast<juce::TableListBox*> (child))
            return *table;

    // With no table the debug build stops here; otherwise a static empty table is returned, so
    // callers still get a reference.
    jassertfalse;
    static juce::TableListBox none;
    return none;
}

bool LogTableCells::shows (juce::TableListBox& table, int row, int columnId, const juce::String& text, bool selected)
{
    // Wide enough that no text of these tests is shortened with an ellipsis,
    // which would hide the end of it.
    constexpr int width = 1200, height = 22;
    juce::Image painted (juce::Image::ARGB, width, height, true);
    juce::Image expected (juce::Image::ARGB, width, height, true);

    {
        juce::Graphics g (painted);
        // The model paints the cell at the test's own size; the expected image uses the same size,
        // look and feel and selection, so the two match only if the cell draws the text in this
        // 14-point plain font.
        table.getModel()->paintCell (g, row, columnId, width, height, selected);
    }

    {
        juce::Graphics g (expected);
        LogTableCell::paintText (g,
                                 table.getLookAndFeel(),
                                 juce::Font (14.0f, juce::Font::plain),
                                 text,
                                 width,
                                 height,
                                 selected);
    }

    // The comparison is exact: one differing pixel makes the cell not show the text.
    return ComponentImage::same (painted, expected);
}

void LogTableCells::rightClick (juce::Component& windowContent, juce::TableListBox& table, int row, int columnId)
{
    auto* peer = windowContent.getPeer();
    auto* rowComponent = table.getComponentForRowNumber (row);

    if (peer == nullptr || rowComponent == nullptr)
    {
        jassertfalse;
        return;
    }

    // The point is the column's horizontal centre at the row's mid-height: a column at x 200 and
    // width 100 in a row 22 high gives (250, 11) in row coordinates, then converted to the peer's
    // coordinates.
    const auto columnArea = table.getHeader().getColumnPosition (table.getHeader().getIndexOfColumnId (columnId, true));
    const juce::Point<int> inRow (columnArea.getCentreX(), rowComponent->getHeight() / 2);
    const auto inPeer = peer->getComponent().getLocalPoint (rowComponent, inRow).toFloat();
    auto time = juce::Time::currentTimeMillis();

    // The three events are a move with no buttons, a press with the right button and a release;
    // each one is stamped 20 ms after the previous one, so they arrive in order.
    for (auto mods :
         { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), juce::ModifierKeys() })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                inPeer,
                                mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                time += 20);
}
