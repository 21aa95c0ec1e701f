#pragma once

#include "LogLines.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "MIDI" page: a monitor of the messages arriving on the controller's two
// monitor inputs, one row each (time of day, port, kind, channel, data), newest
// at the bottom. The lines stay in memory only (the newest 1999).
class MidiView : public juce::Component, public juce::TableListBoxModel
{
public:
    MidiView();
    ~MidiView() override;

    void resized() override;

    // Appends one monitor line: decimal millisecond time stamp, a blank, and
    // "source,kind,channel,data" as the MIDI link describes the message.
    void write (const juce::String& logMessage);

    void clear();

    void clearButtonClicked();

    // What the column `columnId` (1 "Time" to 5 "Data") shows for the stored
    // monitor line `line`.
    static juce::String getCellText (const juce::String& line, int columnId);

private:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event) override;

    juce::TableListBox table;
    juce::Font font;
    juce::TextButton clearButton;
    LogLines model;

    JUCE_DECLARE_NON_COPYABLE (MidiView)
};
