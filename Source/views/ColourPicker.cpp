/*
 * Keeps six swatch buttons and a current colour text in step. swatches() and swatchTexts() list
 * the buttons and their texts in the same order, so index i pairs each button with its text.
 * setColour lights the matching swatch without notifying anyone. A click that leaves its swatch
 * lit updates the text and passes it to onClick.
 */
#include "views/ColourPicker.h"

#include "views/Colours.h"

ColourPicker::ColourPicker (const juce::String& newName)
    : colour1 ("White", QuorvelColours::white)
    , colour2 ("Red", QuorvelColours::red)
    , colour3 ("Orange", QuorvelColours::orange)
    , colour4 ("Blue", QuorvelColours::blue)
    , colour5 ("Green", QuorvelColours::green)
    , colour6 ("Purple", QuorvelColours::purple)
    , name (newName)
    , colour (QuorvelColours::htmlWhite)
{
    // Both lists must stay in the same order; adding a swatch means adding it to each.
    const auto buttons = swatches();
    const auto& texts = swatchTexts();

    for (int i = 0; i < buttons.size(); ++i)
    {
        auto* button = buttons.getUnchecked (i);
        const auto text = texts[i];
        // The text is copied into the handler, and the buttons are members, so no handler outlives
        // this picker.
        button->onClick = [this, button, text] { colourPickerButtonClicked (button, text); };
    }

    // Sibling buttons with the same radio group id switch each other off, so at most one swatch
    // stays lit.
    for (auto* button : buttons)
        button->setRadioGroupId (ColourButtons);

    // White is the first palette text, so the first swatch starts lit.
    setColour (colour);

    for (auto* button : buttons)
        addAndMakeVisible (button);
}

ColourPicker::~ColourPicker() = default;

juce::Array<ColourPickerButton*> ColourPicker::swatches()
{
    return { &colour1, &colour2, &colour3, &colour4, &colour5, &colour6 };
}

// Built once; its order must match swatches().
const juce::StringArray& ColourPicker::swatchTexts()
{
    static const juce::StringArray texts{ QuorvelColours::htmlWhite,  QuorvelColours::htmlRed,
                                          QuorvelColours::htmlOrange, QuorvelColours::htmlBlue,
                                          QuorvelColours::htmlGreen,  QuorvelColours::htmlPurple };
    return texts;
}

// The match is exact and case-sensitive: "ffffff" lights no swatch, although white's text is
// "FFFFFF".
void ColourPicker::setColour (const juce::String& colourChosen)
{
    colour = colourChosen;

    const auto buttons = swatches();
    const auto& texts = swatchTexts();

    for (int i = 0; i < buttons.size(); ++i)
        buttons.getUnchecked (i)->setToggleState (colour == texts[i], juce::dontSendNotification);
}

const juce::String ColourPicker::getColour() const { return colour; }

// Only a click that leaves its swatch lit counts; a click that leaves it unlit changes and reports
// nothing.
void ColourPicker::colourPickerButtonClicked (juce::Button* button, const juce::String& colourChosen)
{
    if (button == nullptr || ! button->getToggleState())
        return;

    colour = colourChosen;

    if (onClick)
        onClick (colourChosen);
}

void ColourPicker::paint (juce::Graphics& g)
{
    if (name.isEmpty())
        return;

    g.setColour (juce::Colours::lightslategrey);
    g.setFont (juce::Font (14.0f, juce::Font::plain));
    g.drawText (name, juce::Rectangle<int> (0, 4, getWidth(), 16), juce::Justification::topLeft, true);
}

// Six equal slots, each swatch a square of 80% of a slot, dropped 26 px below a caption: width 300
// gives slots of 50 and buttons of 40 at x 0, 50, … 250.
void ColourPicker::resized()
{
    const int slotWidth = getWidth() / 6;
    const int offset = name.isNotEmpty() ? 26 : 0;
    const int pickerButtonSize = (int) (0.8 * slotWidth);

    const auto buttons = swatches();

    for (int k = 0; k < buttons.size(); ++k)
        buttons.getUnchecked (k)->setBounds (k * slotWidth, offset, pickerButtonSize, pickerButtonSize);
}
