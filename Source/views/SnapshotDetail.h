#pragma once

#include "model/SnapshotModel.h"
#include "views/RecordEditor.h"

#include <functional>

// The snapshot editor: an opaque overlay showing one snapshot's program info,
// name and colour. Edits stay in a working copy until Save or Remove writes
// them into the document's record; Cancel drops them.
class SnapshotDetail : public RecordEditor
{
public:
    explicit SnapshotDetail (Model::Snapshot& newDocument);
    ~SnapshotDetail() override;

    // Opens `newModel`, a record of the document, for editing.
    void setModel (Model::Snapshot::Record& newModel);

    // After Remove or Save changed the record, with its bank and slot.
    std::function<void (int bankNumber, int slot)> onSnapshotRemove;
    std::function<void (int bankNumber, int slot)> onSnapshotSave;

private:
    void removePressed() override;
    void savePressed() override;
    bool isEditingDocumentRecord() const;

    Model::Snapshot& document;
    Model::Snapshot::Record editRecord;
    Model::Snapshot::Record* model = &editRecord;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotDetail)
};
