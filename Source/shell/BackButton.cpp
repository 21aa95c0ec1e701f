/*
 * Builds the back key button from one embedded image, fetched through the image cache for each
 * state: a light grey overlay when idle, and white under the mouse and when pressed.
 */
#include "BackButton.h"

#include <BinaryData.h>

BackButton::BackButton()
{
    const auto image = [] { return juce::ImageCache::getFromMemory (BinaryData::back_png, BinaryData::back_pngSize); };

    setImages (true,
               true,
               true,
               image(),
               1.0f,
               juce::Colours::lightgrey,
               image(),
               1.0f,
               juce::Colours::white,
               image(),
               1.0f,
               juce::Colours::white,
               0.0f);
}

BackButton::~BackButton() = default;
