/*
 * Checks QuorvelColours' palette: each colour constant against its ARGB value and its html text,
 * the tileColour rule that turns a text into a tile's colour, and colourHtmlToJuce's lookup from
 * text back to a palette colour.
 */
#include "views/Colours.h"

#include <gtest/gtest.h>

TEST (QuorvelColours, EachPaletteTextNamesItsOwnColour)
{
    struct Case
    {
        const char* name;
        juce::Colour colour;
        juce::String text;
        juce::uint32 argb;
    };
    // Each text must equal juce's six-digit hex form of its colour without alpha, and must already
    // be upper case.
    const Case cases[] = { { "white", QuorvelColours::white, QuorvelColours::htmlWhite, 0xFFFFFFFF },
                           { "red", QuorvelColours::red, QuorvelColours::htmlRed, 0xFFF45C51 },
                           { "orange", QuorvelColours::orange, QuorvelColours::htmlOrange, 0xFFF49500 },
                           { "blue", QuorvelColours::blue, QuorvelColours::htmlBlue, 0xFF529DEC },
                           { "green", QuorvelColours::green, QuorvelColours::htmlGreen, 0xFF03A598 },
                           { "purple", QuorvelColours::purple, QuorvelColours::htmlPurple, 0xFFC44795 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.colour.getARGB(), c.argb);
        EXPECT_EQ (c.text, c.colour.toDisplayString (false));
        EXPECT_EQ (c.text, c.text.toUpperCase());
    }
}

TEST (QuorvelColours, TileColourIsTheTextAtAlpha77OrGreyWhenEmpty)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };
    // tileColour parses the text and gives it alpha 0x77, and it also accepts the lower-case
    // "03a598". Only the empty text falls back to opaque grey 0xFF808080.
    const Case cases[] = { { "F45C51", 0x77F45C51 },
                           { "FFFFFF", 0x77FFFFFF },
                           { "03a598", 0x7703A598 },
                           { "", 0xFF808080 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (QuorvelColours::tileColour (c.text).getARGB(), c.argb);
    }
}

TEST (QuorvelColours, HtmlToJuceMatchesOnlyExactPaletteTexts)
{
    struct Case
    {
        const char* text;
        juce::Colour expected;
    };
    // Only the six upper-case texts match. Lower case, empty and a leading '#' all give white, so
    // colourHtmlToJuce is stricter than tileColour.
    const Case cases[] = { { "529DEC", QuorvelColours::blue },   { "F45C51", QuorvelColours::red },
                           { "F49500", QuorvelColours::orange }, { "03A598", QuorvelColours::green },
                           { "C44795", QuorvelColours::purple }, { "FFFFFF", QuorvelColours::white },
                           { "529dec", QuorvelColours::white },  { "", QuorvelColours::white },
                           { "#529DEC", QuorvelColours::white } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (QuorvelColours::colourHtmlToJuce (c.text), c.expected);
    }
}
