/*
 * Edits one snapshot record. setModel keeps a pointer to the document's record plus a copy of it,
 * and hands the copy's name and colour to the shared editor. Remove and Save write back only while
 * that record is still in the document with the same bank and slot, then report bank and slot
 * through the matching callback.
 */
#include "views/SnapshotDetail.h"

#include "views/Snapshot.h"

SnapshotDetail::SnapshotDetail (Model::Snapshot& newDocument)
    : RecordEditor ("Snapshot name", "Program info"), document (newDocument)
{
}

SnapshotDetail::~SnapshotDetail() = default;

void SnapshotDetail::setModel (Model::Snapshot::Record& newModel)
{
    model = &newModel;
    // The copy fixes bank and slot as they were when the editor opened. isEditingDocumentRecord
    // compares the record against them later.
    editRecord = newModel;
    setInfo (Snapshot::formatProgramInfo (editRecord.bankNumber, editRecord.slot));
    edit (editRecord.name, editRecord.colour);
}

bool SnapshotDetail::isEditingDocumentRecord() const
{
    // Compares addresses first: after the list was replaced, `model` may point
    // at a record that no longer exists.
    return document.contains (model) && model->bankNumber == editRecord.bankNumber && model->slot == editRecord.slot;
}

void SnapshotDetail::removePressed()
{
    if (! isEditingDocumentRecord())
        return;

    // An unused record gets no tile when the grid updates, so after the reload the cell shows
    // empty.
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

void SnapshotDetail::savePressed()
{
    if (! isEditingDocumentRecord())
        return;

    model->name = getEditedName();
    model->colour = getEditedColour();

    if (onSnapshotSave)
        onSnapshotSave (editRecord.bankNumber, editRecord.slot);
}
