/*
 * Turns a colour text into a colour in two ways: the palette lookup needs an exact match and falls
 * back to white, while the tile colour parses any text.
 */
#include "views/Colours.h"

namespace QuorvelColours
{
juce::Colour colourHtmlToJuce (const juce::String& colorHtml)
{
    if (colorHtml == htmlRed)
        return red;
    if (colorHtml == htmlOrange)
        return orange;
    if (colorHtml == htmlBlue)
        return blue;
    if (colorHtml == htmlGreen)
        return green;
    if (colorHtml == htmlPurple)
        return purple;
    return white;
}

juce::Colour tileColour (const juce::String& colourText)
{
    if (colourText.isEmpty())
        return juce::Colours::grey;

    // "F45C51" becomes "77F45C51": the same red at alpha 0x77.
    return juce::Colour::fromString ("77" + colourText);
}
} // namespace QuorvelColours
