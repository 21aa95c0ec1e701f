#include "views/ControlDetail.h"

ControlDetail::ControlDetail (Model::Preset& newDocument) : document (newDocument)
{
    labelField.onTextChange = [this] { editRecord.name = labelField.getText(); };
    colourPicker.onClick = [this] (juce::String colour) { editRecord.colour = colour; };
    removeButton.onClick = [this] { remove(); };
    saveButton.onClick = [this] { save(); };
    cancelButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (labelField);
    addAndMakeVisible (colourPicker);
    addAndMakeVisible (removeButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (saveButton);
}

ControlDetail::~ControlDetail() = default;

void ControlDetail::setModel (Model::Preset::Control& newModel)
{
    model = &newModel;
    editRecord = newModel;
    setLabel (editRecord.name);
    setColour (editRecord.colour);
}

juce::String ControlDetail::getLastAction() const { return lastAction; }

int ControlDetail::getLastPageNumber() const { return lastPageNumber; }

int ControlDetail::getLastSlot() const { return lastSlot; }

void ControlDetail::setLabel (const juce::String& newLabel)
{
    labelField.setText (newLabel, juce::dontSendNotification);
}

void ControlDetail::setColour (const juce::String& newColour) { colourPicker.setColour (newColour); }

bool ControlDetail::recordIsCurrent() const
{
    // Compares addresses only: after a new import `model` may point at a record
    // that no longer exists, or at the document's empty record.
    return document.contains (model) && model == &document.getControl (editRecord.pageNumber, editRecord.slot);
}

void ControlDetail::save()
{
    // A name still being typed counts as entered.
    if (labelField.isBeingEdited())
        labelField.hideEditor (false);

    if (! recordIsCurrent())
    {
        setVisible (false);
        return;
    }

    model->name = editRecord.name;
    model->colour = editRecord.colour;
    finish (saveButtonText);
}

void ControlDetail::remove()
{
    if (! recordIsCurrent())
    {
        setVisible (false);
        return;
    }

    model->name = {};
    model->colour = {};
    model->isUsed = false;
    finish (removeButtonText);
}

void ControlDetail::finish (const juce::String& action)
{
    lastAction = action;
    lastPageNumber = editRecord.pageNumber;
    lastSlot = editRecord.slot;
    sendChangeMessage();
    setVisible (false);
}

void ControlDetail::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ControlDetail::resized()
{
    auto area = getLocalBounds();
    auto buttons = area.removeFromBottom (40);
    auto content = area.reduced (8);

    auto column = content.removeFromLeft (184);
    labelField.setBounds (column.removeFromTop (55));
    colourPicker.setBounds (column.removeFromTop (55));

    saveButton.setBounds (buttons.removeFromRight (120).reduced (8));
    cancelButton.setBounds (buttons.removeFromRight (120).reduced (8));
    removeButton.setBounds (buttons.removeFromLeft (120).reduced (8));
}
