#pragma once

#include "model/SnapshotModel.h"
#include "views/ActionButton.h"
#include "views/ColourPicker.h"
#include "views/TextInput.h"

#include <functional>

// The snapshot editor: an opaque overlay showing one snapshot's program info,
// name and colour. Edits stay in a working copy until Save or Remove writes
// them into the document's record; Cancel drops them.
class SnapshotDetail : public juce::Component
{
public:
    static const juce::String removeButtonText;
    static const juce::String saveButtonText;
    static const juce::String cancelButtonText;

    explicit SnapshotDetail (Model::Snapshot& newDocument);
    ~SnapshotDetail() override;

    // Opens `newModel`, a record of the document, for editing.
    void setModel (Model::Snapshot::Record& newModel);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // After Remove or Save changed the record, with its bank and slot.
    std::function<void (int bankNumber, int slot)> onSnapshotRemove;
    std::function<void (int bankNumber, int slot)> onSnapshotSave;

private:
    void setLabel (const juce::String& newLabel);
    void setProgramInfo (const juce::String& newProgramInfo);
    void setColour (const juce::String& newColour);

    void removeClicked();
    void cancelClicked();
    void saveClicked();
    bool isEditingDocumentRecord() const;

    Model::Snapshot& document;
    Model::Snapshot::Record editRecord;
    Model::Snapshot::Record* model = &editRecord;
    TextInput labelField{ "Snapshot name", true };
    TextInput programInfoField{ "Program info", false };
    ColourPicker colourPicker{ "Colour" };
    ActionButton removeButton{ removeButtonText };
    ActionButton cancelButton{ cancelButtonText };
    ActionButton saveButton{ saveButtonText };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotDetail)
};
