/*
 * Builds the five-segment envelope tile by giving EnvelopeTile the type "dx7envelope" and four
 * fixed corners, which join the two bottom points.
 */
#include "views/Dx7Env.h"

Dx7Env::Dx7Env (int newPageNumber,
                int newId,
                const juce::String& newLabel,
                const juce::String& newColourString,
                juce::Rectangle<int> bounds)
    : EnvelopeTile (newPageNumber,
                    newId,
                    newLabel,
                    "dx7envelope",
                    newColourString,
                    bounds,
                    { { 0.15, 0.0 }, { 0.25, 0.25 }, { 0.5, 0.5 }, { 0.75, 0.5 } })
{
}

Dx7Env::~Dx7Env() = default;
