#pragma once

#include "views/ActionButton.h"
#include "views/ColourPicker.h"
#include "views/TextInput.h"

#include <memory>

// What the control and snapshot editors share: an opaque overlay with a name
// field and a colour picker in a column on the left (below a read-only info
// field, for an editor that has one), Remove at the bottom left
// and Cancel and Save at the bottom right. The name and colour being edited
// stay here until the editor writes them into its record; Cancel drops them.
class RecordEditor : public juce::Component
{
public:
    static inline const juce::String removeButtonText{ "Remove" };
    static inline const juce::String saveButtonText{ "Save" };
    static inline const juce::String cancelButtonText{ "Cancel" };

    ~RecordEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    // With an `infoCaption`, the editor shows a read-only field of that caption
    // above the name field.
    explicit RecordEditor (const juce::String& nameCaption, const juce::String& infoCaption = {});

    // Shows `name` and `colour` as the ones being edited.
    void edit (const juce::String& name, const juce::String& colour);
    void setInfo (const juce::String& info);
    const juce::String& getEditedName() const { return editedName; }
    const juce::String& getEditedColour() const { return editedColour; }

private:
    // Remove or Save was pressed; the editor hides itself when the call returns.
    virtual void removePressed() = 0;
    virtual void savePressed() = 0;

    std::unique_ptr<TextInput> infoField;
    juce::String editedName;
    juce::String editedColour;
    TextInput labelField;
    ColourPicker colourPicker{ "Colour" };
    ActionButton removeButton{ removeButtonText };
    ActionButton cancelButton{ cancelButtonText };
    ActionButton saveButton{ saveButtonText };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordEditor)
};
