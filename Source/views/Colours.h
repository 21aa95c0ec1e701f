#pragma once

#include <juce_graphics/juce_graphics.h>

// The controller's six-colour palette. A colour travels between the controller
// and the views as a colour text: six hexadecimal digits RRGGBB without "#".
namespace QuorvelColours
{
inline const juce::Colour white{ 0xFFFFFFFF };
inline const juce::Colour red{ 0xFFF45C51 };
inline const juce::Colour orange{ 0xFFF49500 };
inline const juce::Colour blue{ 0xFF529DEC };
inline const juce::Colour green{ 0xFF03A598 };
inline const juce::Colour purple{ 0xFFC44795 };

inline const juce::String htmlWhite{ "FFFFFF" };
inline const juce::String htmlRed{ "F45C51" };
inline const juce::String htmlOrange{ "F49500" };
inline const juce::String htmlBlue{ "529DEC" };
inline const juce::String htmlGreen{ "03A598" };
inline const juce::String htmlPurple{ "C44795" };

// The palette colour whose text equals `colorHtml` exactly; white for any other text.
juce::Colour colourHtmlToJuce (const juce::String& colorHtml);

// The colour a tile paints for its colour text: grey when the text is empty,
// otherwise the text read as ARGB behind an alpha of 0x77, so the tile's black
// background shows through.
juce::Colour tileColour (const juce::String& colourText);
} // namespace QuorvelColours
