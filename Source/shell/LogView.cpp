#include "LogView.h"

#include "FileChoice.h"
#include "LogMessage.h"
#include "LogTableCell.h"

namespace
{
constexpr int buttonStripHeight = 40;
constexpr int buttonMargin = 8;

// Visible, resizable, draggable and on the column menu; not sortable.
constexpr int columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
    | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu;

constexpr int timeColumn = 1;
constexpr int messageColumn = 2;
} // namespace

LogView::LogView() : table ({}, this), font (14.0f, juce::Font::plain), model (table)
{
    addAndMakeVisible (saveButton);
    saveButton.setButtonText ("Save log");
    saveButton.onClick = [this] { saveButtonClicked(); };

    addAndMakeVisible (clearButton);
    clearButton.setButtonText ("Clear log");
    clearButton.onClick = [this] { clearButtonClicked(); };

    addChildComponent (copyButton);
    copyButton.setButtonText ("Copy to clipboard");
    copyButton.onClick = [this] { copyButtonClicked(); };

    addAndMakeVisible (table);

    auto& header = table.getHeader();
    header.addColumn ("Time", timeColumn, 100, 100, 150, columnFlags);
    header.addColumn ("Message", messageColumn, 200, 50, -1, columnFlags);
    header.setStretchToFitActive (true);
    table.setMultipleSelectionEnabled (true);
}

LogView::~LogView() = default;

void LogView::resized()
{
    auto bounds = getLocalBounds();
    const auto columnsWidth = bounds.getWidth() - 7;

    table.setBounds (bounds.removeFromTop (getHeight() - buttonStripHeight));

    clearButton.setBounds (bounds.removeFromRight (120).reduced (buttonMargin));
    saveButton.setBounds (bounds.removeFromRight (120).reduced (buttonMargin));
    copyButton.setBounds (bounds.removeFromRight (150).reduced (buttonMargin));

    table.getHeader().resizeAllColumnsToFit (columnsWidth);
}

void LogView::write (const juce::String& logMessage) { model.append (logMessage); }

void LogView::clear() { model.clear(); }

void LogView::clearButtonClicked() { clear(); }

void LogView::saveButtonClicked()
{
    const auto target = FileChoice::ask ({ "Save Log messages as...", "*.txt", FileChoice::Purpose::save });

    if (target.has_value())
        saveTo (*target);
}

void LogView::saveTo (const juce::File& target) const
{
    // The lines go to a file beside the target, which takes the target's place
    // only once every byte is written: a full disk or a failing write leaves the
    // former file whole.
    const juce::TemporaryFile temporary (target);
    juce::int64 bytesToWrite = 0;
    bool written = false;

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
        {
            juce::Logger::outputDebugString ("Cannot open file for saving log");
            return;
        }

        written = true;

        for (const auto& line : model.getLines())
        {
            const auto text = line + "\r\n";
            bytesToWrite += (juce::int64) text.getNumBytesAsUTF8();
            written = written && out.writeText (text, false, false, nullptr);
        }

        out.flush();
        written = written && out.getStatus().wasOk();
    }

    // A write cut short by a full disk can end without an error: only the
    // file's size tells.
    written = written && temporary.getFile().getSize() == bytesToWrite;

    if (! written)
    {
        juce::Logger::outputDebugString ("Cannot write log to " + target.getFullPathName());
        return;
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        juce::Logger::outputDebugString ("Cannot replace " + target.getFullPathName() + " with the saved log");
}

void LogView::copyButtonClicked()
{
    const juce::String fence ("```\n");
    auto text = fence;

    const auto selected = table.getSelectedRows();

    for (int i = 0; i < selected.size(); ++i)
        text << model[selected[i]] << "\n";

    text << fence;

    juce::Logger::outputDebugString ("copy to clipboard: \n" + text);
    juce::SystemClipboard::copyTextToClipboard (text);
}

int LogView::getNumRows() { return model.size(); }

void LogView::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    LogTableCell::paintRowBackground (g, getLookAndFeel(), rowNumber, width, height, rowIsSelected);
}

void LogView::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    const LogMessage line (model[rowNumber]);
    const auto text = columnId == timeColumn ? line.getTimestamp() : line.getMessage();

    LogTableCell::paintText (g, getLookAndFeel(), font, text, width, height, rowIsSelected);
}

void LogView::cellClicked (int, int, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        juce::Logger::outputDebugString ("detail please");
}

void LogView::selectedRowsChanged (int) { copyButton.setVisible (table.getNumSelectedRows() > 0); }
