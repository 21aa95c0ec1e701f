#include "views/Adr.h"

Adr::Adr (int newPageNumber,
          int newId,
          const juce::String& newLabel,
          const juce::String& newColourString,
          juce::Rectangle<int> bounds)
    : Control (newPageNumber, newId, newLabel, "adr", newColourString, bounds)
{
}

Adr::~Adr() = default;

void Adr::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto w = (double) getWidth();
    const auto h = (double) (getHeight() - labelStripHeight);

    paintEnvelope (g,
                   { { 0.0f, (float) h },
                     { (float) (0.15 * w), 0.0f },
                     { (float) (0.5 * w), (float) (0.25 * h) },
                     { (float) w, (float) h } });

    drawLabel (g, getLabelArea(), 15.0f);
    paintDragTargetMark (g);
}
