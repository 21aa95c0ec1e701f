/*
 * Draws an envelope tile. paint() maps the stored fractional corners to pixels above the label
 * strip, between a bottom-left and a bottom-right point. paintEnvelope() fills and outlines that
 * polyline, and the label and drag-target mark are drawn over it afterwards.
 */
#include "views/EnvelopeTile.h"

EnvelopeTile::EnvelopeTile (int newPageNumber,
                            int newId,
                            const juce::String& newLabel,
                            const juce::String& newType,
                            const juce::String& newColourString,
                            juce::Rectangle<int> bounds,
                            std::vector<juce::Point<double>> newCorners)
    : Control (newPageNumber, newId, newLabel, newType, newColourString, bounds), corners (std::move (newCorners))
{
}

EnvelopeTile::~EnvelopeTile() = default;

void EnvelopeTile::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto w = (double) getWidth();
    // The drawing height leaves out the label strip, so a corner y of 1.0 lands on the strip's top
    // edge.
    const auto h = (double) (getHeight() - labelStripHeight);

    std::vector<juce::Point<float>> points{ { 0.0f, (float) h } };
    for (const auto& corner : corners)
        points.push_back ({ (float) (corner.x * w), (float) (corner.y * h) });
    points.push_back ({ (float) w, (float) h });

    paintEnvelope (g, points);

    drawLabel (g, getLabelArea(), 15.0f);
    paintDragTargetMark (g);
}

void EnvelopeTile::paintEnvelope (juce::Graphics& g, const std::vector<juce::Point<float>>& points) const
{
    if (points.size() < 2)
        return;

    const auto bottom = (float) (getHeight() - labelStripHeight);

    juce::Path outline;
    outline.startNewSubPath (points.front());
    for (size_t i = 1; i < points.size(); ++i)
        outline.lineTo (points[i]);

    auto area = outline;
    // Closing runs the copy back along the bottom edge so the fill covers the area under the
    // outline, while the stroked outline stays open.
    area.closeSubPath();
    g.setColour (getFillColour());
    g.fillPath (area);

    g.setColour (juce::Colours::black);
    // The first and last points already lie on the bottom edge, so lines are drawn only under the
    // interior corners.
    for (size_t i = 1; i + 1 < points.size(); ++i)
        g.drawLine (points[i].x, points[i].y, points[i].x, bottom, 0.5f);

    g.setColour (juce::Colours::snow);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}
