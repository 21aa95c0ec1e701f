#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How the rows and cells of the two log tables ("Logs" and "MIDI") are drawn.
namespace LogTableCell
{
// Selected rows light blue, odd rows a shade off the list's background, even
// rows left to the list's own background.
void paintRowBackground (
    juce::Graphics& g, juce::LookAndFeel& lookAndFeel, int rowNumber, int width, int height, bool rowIsSelected);

// `text` left-justified in the cell (shortened with an ellipsis when it does not
// fit), and a one-pixel separator in the list's background colour on its right.
void paintText (juce::Graphics& g,
                juce::LookAndFeel& lookAndFeel,
                const juce::Font& font,
                const juce::String& text,
                int width,
                int height,
                bool rowIsSelected);
} // namespace LogTableCell
