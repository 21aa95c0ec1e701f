#pragma once

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

// What the header panels share in setting up their children.
namespace PanelIcon
{
// Gives `icon` the embedded image (through the image cache), centred and kept in
// proportion within the icon's bounds.
void show (juce::ImageComponent& icon, const char* data, int size);

// The panels' small print: font height 11 in `colour`.
void makeSmallPrint (juce::Label& label, juce::Colour colour);
} // namespace PanelIcon
