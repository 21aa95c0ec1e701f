#include "views/SnapshotDetail.h"

#include "views/Snapshot.h"

const juce::String SnapshotDetail::removeButtonText ("Remove");
const juce::String SnapshotDetail::saveButtonText ("Save");
const juce::String SnapshotDetail::cancelButtonText ("Cancel");

SnapshotDetail::SnapshotDetail (Model::Snapshot& newDocument) : document (newDocument)
{
    removeButton.onClick = [this] { removeClicked(); };
    cancelButton.onClick = [this] { cancelClicked(); };
    saveButton.onClick = [this] { saveClicked(); };
    labelField.onTextChange = [this] { editRecord.name = labelField.getText(); };
    colourPicker.onClick = [this] (juce::String colourText) { editRecord.colour = colourText; };

    addAndMakeVisible (programInfoField);
    addAndMakeVisible (labelField);
    addAndMakeVisible (colourPicker);
    addAndMakeVisible (removeButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (saveButton);
}

SnapshotDetail::~SnapshotDetail() = default;

void SnapshotDetail::setModel (Model::Snapshot::Record& newModel)
{
    model = &newModel;
    editRecord = newModel;
    setLabel (editRecord.name);
    setProgramInfo (Snapshot::formatProgramInfo (editRecord.bankNumber, editRecord.slot));
    setColour (editRecord.colour);
}

void SnapshotDetail::setLabel (const juce::String& newLabel)
{
    labelField.setText (newLabel, juce::dontSendNotification);
}

void SnapshotDetail::setProgramInfo (const juce::String& newProgramInfo)
{
    programInfoField.setText (newProgramInfo, juce::dontSendNotification);
}

void SnapshotDetail::setColour (const juce::String& newColour) { colourPicker.setColour (newColour); }

bool SnapshotDetail::isEditingDocumentRecord() const
{
    // Compares addresses first: after the list was replaced, `model` may point
    // at a record that no longer exists.
    return document.contains (model) && model->bankNumber == editRecord.bankNumber && model->slot == editRecord.slot;
}

void SnapshotDetail::removeClicked()
{
    if (isEditingDocumentRecord())
    {
        model->name = {};
        model->colour = {};
        model->isUsed = false;
        juce::Logger::outputDebugString ("Remove 1");

        if (onSnapshotRemove)
        {
            juce::Logger::outputDebugString ("Remove 2");
            onSnapshotRemove (editRecord.bankNumber, editRecord.slot);
        }
    }

    setVisible (false);
}

void SnapshotDetail::cancelClicked() { setVisible (false); }

void SnapshotDetail::saveClicked()
{
    // A name still being typed counts as entered.
    if (labelField.isBeingEdited())
        labelField.hideEditor (false);

    if (isEditingDocumentRecord())
    {
        model->name = editRecord.name;
        model->colour = editRecord.colour;

        if (onSnapshotSave)
            onSnapshotSave (editRecord.bankNumber, editRecord.slot);
    }

    setVisible (false);
}

void SnapshotDetail::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void SnapshotDetail::resized()
{
    auto bounds = getLocalBounds();
    auto buttons = bounds.removeFromBottom (40);
    auto column = bounds.reduced (8).removeFromLeft (184);

    programInfoField.setBounds (column.removeFromTop (55));
    labelField.setBounds (column.removeFromTop (55));
    colourPicker.setBounds (column.removeFromTop (55));

    saveButton.setBounds (buttons.removeFromRight (120).reduced (8));
    cancelButton.setBounds (buttons.removeFromRight (120).reduced (8));
    removeButton.setBounds (buttons.removeFromLeft (120).reduced (8));
}
