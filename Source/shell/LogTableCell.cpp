/*
 * Draws log table rows and cells from the look-and-feel's list colours, with fixed light and dark
 * blue for selection, so both log tables look alike.
 */
#include "LogTableCell.h"

void LogTableCell::paintRowBackground (
    juce::Graphics& g, juce::LookAndFeel& lookAndFeel, int rowNumber, int width, int height, bool rowIsSelected)
{
    const auto background = lookAndFeel.findColour (juce::ListBox::backgroundColourId);
    // Three percent of the way towards the text colour gives a faint stripe on dark and light
    // backgrounds alike.
    const auto alternate = background.interpolatedWith (lookAndFeel.findColour (juce::ListBox::textColourId), 0.03f);

    // Selection takes precedence over striping, whatever the row's parity.
    if (rowIsSelected)
        g.setColour (juce::Colours::lightblue);
    else if (rowNumber % 2 != 0)
        g.setColour (alternate);
    else
        return;

    g.fillRect (0, 0, width, height);
}

void LogTableCell::paintText (juce::Graphics& g,
                              juce::LookAndFeel& lookAndFeel,
                              const juce::Font& font,
                              const juce::String& text,
                              int width,
                              int height,
                              bool rowIsSelected)
{
    g.setColour (rowIsSelected ? juce::Colours::darkblue : lookAndFeel.findColour (juce::ListBox::textColourId));
    g.setFont (font);
    // The text is inset 2 px on each side, so it never reaches the separator column.
    g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);

    // The separator is drawn after the text, over any selection fill, so columns stay apart on
    // selected rows too.
    g.setColour (lookAndFeel.findColour (juce::ListBox::backgroundColourId));
    g.fillRect (width - 1, 0, 1, height);
}
