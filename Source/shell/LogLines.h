#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The lines a log table shows ("Logs" and "MIDI" pages): kept in memory as they
// were written, oldest first, at most `maximumLines` of them.
//
// A busy controller can send thousands of lines a second, each in its own turn
// of the message loop. Refreshing and scrolling the table for each of them
// would cost more than the lines themselves, so the table follows the lines
// once, after the turns already queued have run: it then shows the newest
// lines, scrolled to the bottom, exactly as if it had followed every line.
// Message thread only.
class LogLines : private juce::AsyncUpdater
{
public:
    static constexpr int maximumLines = 1999;

    // `table` shows the lines; it must outlive this object.
    explicit LogLines (juce::TableListBox& table);
    ~LogLines() override;

    // Appends `line`; past `maximumLines` the oldest line goes.
    void append (const juce::String& line);

    // Removes every line and refreshes the table at once.
    void clear();

    int size() const;

    // The line shown in `row`, or an empty text outside the stored lines.
    juce::String operator[] (int row) const;

    const juce::StringArray& getLines() const;

private:
    void handleAsyncUpdate() override;

    juce::TableListBox& table;
    juce::StringArray lines;
    bool linesMoved = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogLines)
};
