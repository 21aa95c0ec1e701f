/*
 * Paints a caption strip: it fills the window background colour first, then draws the title
 * left-aligned at 12 px, then a rule along the bottom edge.
 */
#include "SectionLabel.h"

SectionLabel::SectionLabel (juce::String t) : title (std::move (t)) {}

SectionLabel::~SectionLabel() = default;

void SectionLabel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    g.setColour (juce::Colours::white);
    g.setFont (12.0f);
    // The last argument shortens a title that is too wide with an ellipsis instead of cutting it
    // off.
    g.drawText (title, getLocalBounds(), juce::Justification::left, true);

    // A line of thickness 2 centred on the bottom edge: its upper half shows.
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    g.setColour (getLookAndFeel().findColour (juce::ComboBox::outlineColourId));
    g.drawLine (0.0f, height, width, height, 2.0f);
}

void SectionLabel::resized() {}
