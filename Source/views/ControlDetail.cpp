/*
 * Edits a copy of one control record and writes it back only while the pointer still names the
 * document's record for that page and slot. setModel copies the record and fills the editor; Save
 * and Remove check the pointer, then change the record. finish stores action, page and slot before
 * the change message, so listeners can read them.
 */
#include "views/ControlDetail.h"

ControlDetail::ControlDetail (Model::Preset& newDocument) : RecordEditor ("Control name"), document (newDocument) {}

ControlDetail::~ControlDetail() = default;

void ControlDetail::setModel (Model::Preset::Control& newModel)
{
    model = &newModel;
    // The copy keeps page and slot, which the check and finish use even after the record has gone.
    editRecord = newModel;
    edit (editRecord.name, editRecord.colour);
}

juce::String ControlDetail::getLastAction() const { return lastAction; }

int ControlDetail::getLastPageNumber() const { return lastPageNumber; }

int ControlDetail::getLastSlot() const { return lastSlot; }

bool ControlDetail::recordIsCurrent() const
{
    // Compares addresses only: after a new import `model` may point at a record
    // that no longer exists, or at the document's empty record.
    return document.contains (model) && model == &document.getControl (editRecord.pageNumber, editRecord.slot);
}

void ControlDetail::savePressed()
{
    if (! recordIsCurrent())
        return;

    model->name = getEditedName();
    model->colour = getEditedColour();
    finish (saveButtonText);
}

void ControlDetail::removePressed()
{
    if (! recordIsCurrent())
        return;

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
}
