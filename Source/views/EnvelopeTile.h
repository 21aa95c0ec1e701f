#pragma once

#include "views/Control.h"

#include <vector>

// What the envelope tiles share: a filled outline that rises from the bottom
// left corner through the kind's own corners and falls back to the bottom right
// corner, with a thin line under every corner, above the name.
class EnvelopeTile : public Control
{
public:
    ~EnvelopeTile() override;

    void paint (juce::Graphics& g) override;

protected:
    // `corners` are the points between the two bottom corners, each as fractions
    // of the tile's width and of the height above the name strip (0 is the top).
    EnvelopeTile (int newPageNumber,
                  int newId,
                  const juce::String& newLabel,
                  const juce::String& newType,
                  const juce::String& newColourString,
                  juce::Rectangle<int> bounds,
                  std::vector<juce::Point<double>> newCorners);

private:
    void paintEnvelope (juce::Graphics& g, const std::vector<juce::Point<float>>& points) const;

    const std::vector<juce::Point<double>> corners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeTile)
};
