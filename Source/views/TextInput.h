#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text field with a caption drawn above it. An editable one opens its editor
// on a single click and keeps the typed text when it loses the focus.
class TextInput : public juce::Label
{
public:
    TextInput (const juce::String& newLabel, bool newIsEditable);
    ~TextInput() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    void editorShown (juce::TextEditor* editor) override;

private:
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInput)
};
