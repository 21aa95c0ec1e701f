/*
 * A shared editor panel for a named, coloured record. edit() loads the values, and the name field
 * and colour picker keep editedName and editedColour current as the user works. Save calls
 * savePressed() and Remove calls removePressed(); both then hide the panel, as Cancel does. The
 * info field exists only when an info caption is given.
 */
#include "views/RecordEditor.h"

RecordEditor::RecordEditor (const juce::String& nameCaption, const juce::String& infoCaption)
    : labelField (nameCaption, true)
{
    // An empty caption leaves infoField null, which setInfo() and resized() both check.
    if (infoCaption.isNotEmpty())
        infoField = std::make_unique<TextInput> (infoCaption, false);

    labelField.onTextChange = [this] { editedName = labelField.getText(); };
    colourPicker.onClick = [this] (juce::String colour) { editedColour = colour; };
    cancelButton.onClick = [this] { setVisible (false); };

    removeButton.onClick = [this]
    {
        removePressed();
        setVisible (false);
    };

    saveButton.onClick = [this]
    {
        // A name still being typed counts as entered.
        if (labelField.isBeingEdited())
            labelField.hideEditor (false);

        savePressed();
        setVisible (false);
    };

    if (infoField != nullptr)
        addAndMakeVisible (*infoField);

    addAndMakeVisible (labelField);
    addAndMakeVisible (colourPicker);
    addAndMakeVisible (removeButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (saveButton);
}

RecordEditor::~RecordEditor() = default;

void RecordEditor::edit (const juce::String& name, const juce::String& colour)
{
    editedName = name;
    editedColour = colour;
    // The field is set without notification, so onTextChange does not run and editedName is set
    // directly above.
    labelField.setText (name, juce::dontSendNotification);
    colourPicker.setColour (colour);
}

void RecordEditor::setInfo (const juce::String& info)
{
    if (infoField != nullptr)
        infoField->setText (info, juce::dontSendNotification);
}

void RecordEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void RecordEditor::resized()
{
    auto area = getLocalBounds();
    auto buttons = area.removeFromBottom (40);
    // A 184-pixel column inside an 8-pixel margin holds the fields in 55-pixel rows; without the
    // info field, the name moves to the top row.
    auto column = area.reduced (8).removeFromLeft (184);

    if (infoField != nullptr)
        infoField->setBounds (column.removeFromTop (55));

    labelField.setBounds (column.removeFromTop (55));
    colourPicker.setBounds (column.removeFromTop (55));

    saveButton.setBounds (buttons.removeFromRight (120).reduced (8));
    cancelButton.setBounds (buttons.removeFromRight (120).reduced (8));
    removeButton.setBounds (buttons.removeFromLeft (120).reduced (8));
}
