// The "MIDI" page's columns: a monitor line is the time stamp, a blank, the
// monitor port and the MIDI link's description of the message.

#include "device/Midi.h"
#include "shell/MidiView.h"

#include "support/ComponentImage.h"
#include "support/LogTableCells.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
// Builds the view's input the way the cases feed it: the timestamp in milliseconds, a space, then
// the source and the message description joined by a comma. For example, (12, "2", Start) gives
// "12 2," followed by the description.
juce::String monitorLine (juce::uint32 timestamp, const char* source, const juce::MidiMessage& message)
{
    return juce::String (timestamp) + " " + source + "," + Midi::getMidiMessageDescription (message);
}

// A SysEx body without its framing bytes; createSysExMessage adds F0 and F7, which is why the
// expected Data column reads "f0 7e 7f 06 01 f7".
const juce::uint8 identityRequest[] = { 0x7e, 0x7f, 0x06, 0x01 };

struct Case
{
    const char* what;
    juce::String line;
    const char* columns[5]; // Time, Port, Message, Channel, Data
};

// Times are milliseconds shown as hh:mm:ss.mmm. For example, 3723004 = 3600000 + 120000 + 3000 + 4
// gives 01:02:03.004, and 4294967295 ms is 1193 h 2 min 47.295 s, shown with the hours taken
// modulo 24 as 17:02:47.295. A line without commas puts all its text in Port, and a sixth field
// ("e") is dropped.
const Case cases[] = {
    { "start", monitorLine (12, "2", juce::MidiMessage::midiStart()), { "00:00:00.012", "2", "Start", "", "" } },
    { "sysex",
      monitorLine (5000, "1", juce::MidiMessage::createSysExMessage (identityRequest, sizeof (identityRequest))),
      { "00:00:05.000", "1", "SysEx", "", "f0 7e 7f 06 01 f7" } },
    { "controller",
      monitorLine (70, "1", juce::MidiMessage::controllerEvent (3, 7, 127)),
      { "00:00:00.070", "1", "Controller", "3", "7    127" } },
    { "note on",
      monitorLine (20345, "1", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)),
      { "00:00:20.345", "1", "Note On", "1", "C3   100" } },
    { "program change",
      monitorLine (3723004, "2", juce::MidiMessage::programChange (16, 5)),
      { "01:02:03.004", "2", "Program Change", "16", "5" } },
    { "beyond 2^31 ms",
      monitorLine (4294967295u, "1", juce::MidiMessage::midiStop()),
      { "17:02:47.295", "1", "Stop", "", "" } },
    { "no commas", "9 text without commas", { "00:00:00.009", "text without commas", "", "", "" } },
    { "more fields than columns", "1 a,b,c,d,e", { "00:00:00.001", "a", "b", "c", "d" } },
};
} // namespace

TEST (MidiView, ColumnsSplitTheMessageAtItsCommas)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Column ids start at 1, so the expected text for a column is columns[column - 1].
        for (int column = 1; column <= 5; ++column)
        {
            SCOPED_TRACE (column);
            EXPECT_EQ (MidiView::getCellText (c.line, column), c.columns[column - 1]);
        }
    }
}

TEST (MidiView, EachCellPaintsItsColumn)
{
    MidiView view;
    view.setSize (700, 400);
    auto& table = LogTableCells::tableOf (view);

    for (const auto& c : cases)
        view.write (c.line);

    for (int row = 0; row < (int) std::size (cases); ++row)
    {
        SCOPED_TRACE (cases[row].what);

        for (int column = 1; column <= 5; ++column)
        {
            SCOPED_TRACE (column);
            // The last argument alternates with the row: it is true on rows 0, 2, 4 and so on.
            EXPECT_TRUE (LogTableCells::shows (table, row, column, cases[row].columns[column - 1], row % 2 == 0));
        }
    }
}

TEST (MidiView, PictureWithAFewMessages)
{
    MidiView view;
    view.setSize (800, 300);
    auto& table = LogTableCells::tableOf (view);

    for (const auto& c : cases)
        view.write (c.line);

    // Runs the posted messages first so the written lines are in the table before row 2 is
    // selected.
    ASSERT_TRUE (MessageLoop::runPosted());
    table.selectRow (2);

    const auto outputDir = juce::File (QUORVEL_TEST_OUTPUT_DIR);
    ASSERT_TRUE (outputDir.createDirectory());
    const auto file = outputDir.getChildFile ("midi-view.png");
    EXPECT_TRUE (ComponentImage::writePng (
        ComponentImage::render (view, view.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId)),
        file));
}
