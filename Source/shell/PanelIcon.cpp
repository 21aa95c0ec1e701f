/*
 * Setup helpers the header panels share: loading an embedded image into an icon component and
 * giving a label the small-print style.
 */
#include "PanelIcon.h"

namespace PanelIcon
{
void show (juce::ImageComponent& icon, const char* data, int size)
{
    icon.setImage (juce::ImageCache::getFromMemory (data, size), juce::RectanglePlacement::centred);
}

void makeSmallPrint (juce::Label& label, juce::Colour colour)
{
    label.setFont (juce::Font (11.0f));
    label.setColour (juce::Label::textColourId, colour);
}
} // namespace PanelIcon
