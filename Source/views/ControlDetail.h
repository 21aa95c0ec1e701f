#pragma once

#include "model/PresetModel.h"
#include "views/ActionButton.h"
#include "views/ColourPicker.h"
#include "views/TextInput.h"

// The control editor: an overlay that edits a working copy of one control's
// name and colour. Save writes the name and colour into the document's record,
// Remove clears the record and marks it unused, Cancel drops the copy. Save and
// Remove send a change message.
class ControlDetail : public juce::Component, public juce::ChangeBroadcaster
{
public:
    static inline const juce::String removeButtonText{ "Remove" };
    static inline const juce::String saveButtonText{ "Save" };
    static inline const juce::String cancelButtonText{ "Cancel" };

    // The editor writes only while the record it edits is still the document's
    // own record for that cell: after a new import it writes nothing.
    explicit ControlDetail (Model::Preset& document);
    ~ControlDetail() override;

    void setModel (Model::Preset::Control& newModel);

    juce::String getLastAction() const;
    int getLastPageNumber() const;
    int getLastSlot() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setLabel (const juce::String& newLabel);
    void setColour (const juce::String& newColour);
    void save();
    void remove();
    bool recordIsCurrent() const;
    void finish (const juce::String& action);

    Model::Preset& document;
    Model::Preset::Control editRecord;
    Model::Preset::Control* model = &editRecord;
    juce::String lastAction;
    int lastPageNumber = 0;
    int lastSlot = 0;
    TextInput labelField{ "Control name", true };
    ColourPicker colourPicker{ "Colour" };
    ActionButton removeButton{ removeButtonText };
    ActionButton cancelButton{ cancelButtonText };
    ActionButton saveButton{ saveButtonText };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlDetail)
};
