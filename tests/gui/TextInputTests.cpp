/*
 * Places an editable and a read-only TextInput side by side in a window and drives them with the
 * mouse. A click on the editable field opens a single-line editor below its caption, holding the
 * current text. Hiding that editor without discarding commits the new text through onTextChange.
 * The read-only field opens no editor on a single click or on two quick clicks.
 */
#include "views/TextInput.h"

#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

namespace
{
struct InputWindow
{
    InputWindow()
    {
        content.setSize (400, 100);
        content.addAndMakeVisible (editable);
        content.addAndMakeVisible (readOnly);
        editable.setBounds (8, 8, 184, 55);
        readOnly.setBounds (200, 8, 184, 55);
        editable.setText ("Cutoff", juce::dontSendNotification);
        readOnly.setText ("1-01", juce::dontSendNotification);
        window = std::make_unique<TestWindow> (content);
    }

    juce::Component content;
    // The read-only field below is built with false here and opens no editor.
    TextInput editable{ "Control name", true };
    TextInput readOnly{ "Program info", false };
    std::unique_ptr<TestWindow> window;
};
} // namespace

TEST (TextInputWithMouse, ASingleClickOpensASingleLineEditorBelowTheCaption)
{
    InputWindow window;
    MouseDriver mouse (window.content);

    mouse.click (window.editable);
    // The editor opens asynchronously, so the loop runs until it exists.
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return window.editable.getCurrentTextEditor() != nullptr; }));

    auto* editor = window.editable.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // In field coordinates: 18 pixels down, below the caption, the field's full 184 width and 26
    // high.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 18, 184, 26));
    EXPECT_FALSE (editor->isMultiLine());
    EXPECT_EQ (editor->getJustificationType().getFlags(), juce::Justification::centredLeft);
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId),
               window.editable.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    EXPECT_EQ (editor->getText(), "Cutoff");

    juce::String committed;
    window.editable.onTextChange = [&] { committed = window.editable.getText(); };
    editor->setText ("Resonance");
    // false keeps the typed contents, so they are committed and onTextChange sees "Resonance".
    window.editable.hideEditor (false);
    EXPECT_EQ (committed, "Resonance");
}

TEST (TextInputWithMouse, AReadOnlyFieldOpensNoEditor)
{
    InputWindow window;
    MouseDriver mouse (window.content);

    mouse.click (window.readOnly);
    MessageLoop::run (20);
    EXPECT_EQ (window.readOnly.getCurrentTextEditor(), nullptr);

    // Two press and release pairs at one point, to try a double click as well.
    mouse.press (window.readOnly, { 20, 30 });
    mouse.release (window.readOnly, { 20, 30 });
    mouse.press (window.readOnly, { 20, 30 });
    mouse.release (window.readOnly, { 20, 30 });
    MessageLoop::run (20);
    EXPECT_EQ (window.readOnly.getCurrentTextEditor(), nullptr);
}
