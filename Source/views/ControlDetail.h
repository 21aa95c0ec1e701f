#pragma once

#include "model/PresetModel.h"
#include "views/RecordEditor.h"

// The control editor: an overlay that edits a working copy of one control's
// name and colour. Save writes the name and colour into the document's record,
// Remove clears the record and marks it unused, Cancel drops the copy. Save and
// Remove send a change message.
class ControlDetail : public RecordEditor, public juce::ChangeBroadcaster
{
public:
    // The editor writes only while the record it edits is still the document's
    // own record for that cell: after a new import it writes nothing.
    explicit ControlDetail (Model::Preset& document);
    ~ControlDetail() override;

    void setModel (Model::Preset::Control& newModel);

    juce::String getLastAction() const;
    int getLastPageNumber() const;
    int getLastSlot() const;

private:
    void savePressed() override;
    void removePressed() override;
    bool recordIsCurrent() const;
    void finish (const juce::String& action);

    Model::Preset& document;
    Model::Preset::Control editRecord;
    Model::Preset::Control* model = &editRecord;
    juce::String lastAction;
    int lastPageNumber = 0;
    int lastSlot = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlDetail)
};
