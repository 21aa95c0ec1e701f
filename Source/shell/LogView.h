#pragma once

#include "LogLines.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "Logs" page: the controller's system-call messages, one row each, with
// their time of day and text, newest at the bottom. The lines stay in memory
// only (the newest 1999). "Save log" writes them to a text file, "Copy to
// clipboard" (shown while rows are selected) copies the selected ones.
class LogView : public juce::Component, public juce::TableListBoxModel
{
public:
    LogView();
    ~LogView() override;

    void resized() override;

    // Appends one log line (decimal millisecond time stamp, a blank, the text)
    // and shows it at the bottom of the table.
    void write (const juce::String& logMessage);

    void clear();

    void clearButtonClicked();
    void saveButtonClicked();
    void copyButtonClicked();

private:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int row) override;

    // Writes the lines to `target` whole, or leaves it as it was and says why.
    void saveTo (const juce::File& target) const;

    juce::TableListBox table;
    juce::Font font;
    juce::TextButton saveButton;
    juce::TextButton clearButton;
    juce::TextButton copyButton;
    LogLines model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogView)
};
