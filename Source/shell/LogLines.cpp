#include "LogLines.h"

LogLines::LogLines (juce::TableListBox& t) : table (t) {}

LogLines::~LogLines() { cancelPendingUpdate(); }

void LogLines::append (const juce::String& line)
{
    JUCE_ASSERT_MESSAGE_THREAD

    lines.add (line);

    if (lines.size() > maximumLines)
    {
        lines.remove (0);
        linesMoved = true;
    }

    triggerAsyncUpdate();
}

void LogLines::clear()
{
    JUCE_ASSERT_MESSAGE_THREAD

    lines.clear();
    cancelPendingUpdate();
    linesMoved = false;
    table.updateContent();
    table.repaint();
}

int LogLines::size() const { return lines.size(); }

juce::String LogLines::operator[] (int row) const { return lines[row]; }

const juce::StringArray& LogLines::getLines() const { return lines; }

void LogLines::handleAsyncUpdate()
{
    table.updateContent();

    // Rows whose number stays the same now hold other lines: the table only
    // repaints rows whose number or selection changed.
    if (linesMoved)
        table.repaint();

    linesMoved = false;
    table.setVerticalPosition (1.0);
}
