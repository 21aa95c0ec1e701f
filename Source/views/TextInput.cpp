/*
 * A juce::Label that paints a caption in its top strip and, when editable, a rule under the text.
 * The editor it opens is placed between the caption and the rule. The fixed positions (caption at
 * y 4, editor from y 18 to 44, rule at y 45) suit a field at least 46 px tall.
 */
#include "views/TextInput.h"

TextInput::TextInput (const juce::String& newLabel, bool newIsEditable) : juce::Label ({}, {}), label (newLabel)
{
    setEditable (newIsEditable, false, false);
    // The 8 px top border moves the label's own text down from the caption.
    setBorderSize (juce::BorderSize<int> (8, 0, 0, 0));
}

TextInput::~TextInput() = default;

void TextInput::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::lightslategrey);
    g.setFont (juce::Font (14.0f, juce::Font::plain));
    g.drawText (label, juce::Rectangle<int> (0, 4, getWidth(), 16), juce::Justification::topLeft, true);

    juce::Label::paint (g);

    if (isEditable())
    {
        g.setColour (juce::Colours::grey);
        g.drawLine (0.0f, 45.0f, (float) getWidth(), 45.0f, 1.0f);
    }
}

void TextInput::resized() { juce::Label::resized(); }

void TextInput::editorShown (juce::TextEditor* editor)
{
    if (editor == nullptr)
        return;

    // Overrides the label's own placement of the editor. The focused outline takes the background
    // colour, so it does not show.
    editor->setBounds (0, 18, getWidth(), 26);
    editor->setMultiLine (false, true);
    editor->setJustification (juce::Justification::centredLeft);
    editor->setColour (juce::TextEditor::focusedOutlineColourId,
                       getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
