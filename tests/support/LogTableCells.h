#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Reading the two log pages ("Logs" and "MIDI") the way a user does: by what
// their table's cells show.
namespace LogTableCells
{
// The page's table (its one juce::TableListBox child).
juce::TableListBox& tableOf (juce::Component& page);

// Whether the cell, painted by the table's model, looks exactly like `text`
// painted as a log cell: the same text in the same place, font and colour.
bool shows (juce::TableListBox& table, int row, int columnId, const juce::String& text, bool selected = false);

// Presses and releases the right mouse button over the middle of a cell of
// `row` in `columnId`; the page must sit in a window.
void rightClick (juce::Component& windowContent, juce::TableListBox& table, int row, int columnId);
} // namespace LogTableCells
