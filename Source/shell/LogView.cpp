#include "LogView.h"

#include "FileChoice.h"
#include "LogMessage.h"
#include "LogTableCell.h"

#include <optional>
#include <sys/stat.h>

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

namespace
{
// The file that `file` leads to through its symbolic links, or `file` when it
// is none; nothing when the links go round in a circle.
std::optional<juce::File> followLinks (juce::File file)
{
    // As many links as the system itself follows before it gives up.
    for (int links = 0; links < 40; ++links)
    {
        if (! file.isSymbolicLink())
            return file;

        file = file.getLinkedTarget();
    }

    return std::nullopt;
}

// The permission bits of `from`, given to `to`; nothing when `from` is not there.
void copyPermissions (const juce::File& from, const juce::File& to)
{
    struct stat info
    {
    };

    if (::stat (from.getFullPathName().toRawUTF8(), &info) == 0)
        ::chmod (to.getFullPathName().toRawUTF8(), info.st_mode & 07777);
}
} // namespace

void LogView::saveTo (const juce::File& chosen) const
{
    // Saved over a symbolic link, the log goes to the file that the link leads
    // to, and the link stays.
    const auto found = followLinks (chosen);

    if (! found.has_value())
    {
        juce::Logger::outputDebugString ("Cannot write log to " + chosen.getFullPathName());
        return;
    }

    const auto target = *found;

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

    // A file saved over keeps who may read and write it.
    copyPermissions (target, temporary.getFile());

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
