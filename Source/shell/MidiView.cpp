/*
 * Shows the stored monitor lines in a five-column table above a strip holding the "Clear log"
 * button. The component is its own table model, and the lines live in the LogLines object that is
 * given the table. A line is kept as written and split only when a cell paints: getCellText reads
 * it through LogMessage into a time stamp and comma-separated fields, one field per column after
 * "Time".
 */
#include "MidiView.h"

#include "LogMessage.h"
#include "LogTableCell.h"

namespace
{
constexpr int buttonStripHeight = 40;
constexpr int buttonMargin = 8;

// Visible, resizable, draggable and on the column menu; not sortable.
constexpr int columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
    | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu;

// Column ids: the message's first field goes to column 2, so a field's index is its column id
// minus firstFieldColumn.
constexpr int timeColumn = 1;
constexpr int firstFieldColumn = 2;
} // namespace

MidiView::MidiView() : table ({}, this), font (14.0f, juce::Font::plain), model (table)
{
    addAndMakeVisible (clearButton);
    clearButton.setButtonText ("Clear log");
    clearButton.onClick = [this] { clearButtonClicked(); };

    addAndMakeVisible (table);

    auto& header = table.getHeader();
    header.addColumn ("Time", timeColumn, 100, 100, 100, columnFlags);
    header.addColumn ("Port", 2, 50, 50, 100, columnFlags);
    header.addColumn ("Message", 3, 100, 100, 150, columnFlags);
    header.addColumn ("Channel", 4, 80, 80, 150, columnFlags);
    header.addColumn ("Data", 5, 100, 50, -1, columnFlags);
    header.setStretchToFitActive (true);
    table.setMultipleSelectionEnabled (true);
}

MidiView::~MidiView() = default;

void MidiView::resized()
{
    auto bounds = getLocalBounds();
    const auto columnsWidth = bounds.getWidth() - 7;

    // The table takes everything above the 40-pixel strip; the button sits at the strip's right
    // end, 120 wide and reduced by 8 on each side to 104 by 24.
    table.setBounds (bounds.removeFromTop (getHeight() - buttonStripHeight));
    clearButton.setBounds (bounds.removeFromRight (120).reduced (buttonMargin));

    table.getHeader().resizeAllColumnsToFit (columnsWidth);
}

void MidiView::write (const juce::String& logMessage) { model.append (logMessage); }

void MidiView::clear() { model.clear(); }

void MidiView::clearButtonClicked() { clear(); }

juce::String MidiView::getCellText (const juce::String& line, int columnId)
{
    const LogMessage message (line);

    if (columnId == timeColumn)
        return message.getTimestamp();

    // Empty fields (between two commas or after a trailing one) keep their place.
    const auto fields = juce::StringArray::fromTokens (message.getMessage(), ",", "");
    // An index past the end gives an empty string, so a short line leaves the later columns blank,
    // and fields past the fourth show nowhere; "P1,NoteOn,1,60 100" puts "P1" under Port and "60
    // 100" under Data.
    return fields[columnId - firstFieldColumn];
}

int MidiView::getNumRows() { return model.size(); }

void MidiView::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    LogTableCell::paintRowBackground (g, getLookAndFeel(), rowNumber, width, height, rowIsSelected);
}

void MidiView::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    // The row's line is parsed afresh for each cell painted.
    LogTableCell::paintText (g,
                             getLookAndFeel(),
                             font,
                             getCellText (model[rowNumber], columnId),
                             width,
                             height,
                             rowIsSelected);
}

void MidiView::cellClicked (int, int, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        juce::Logger::outputDebugString ("detail please");
}
