/*
 * Checks TextInput and ActionButton through their component state and through pixels of renders
 * that ComponentImage::render makes on a black ground. Each TextInput test builds an input from a
 * caption and an editable flag and sizes it to 184 by 55. It then counts bright pixels, or pixels
 * that differ between two renders.
 */
#include "support/ComponentImage.h"
#include "views/ActionButton.h"
#include "views/TextInput.h"

#include <gtest/gtest.h>

TEST (TextInput, IsACaptionedLabelWithATopBorderAndSingleClickEditing)
{
    TextInput editable ("Control name", true);
    TextInput readOnly ("Program info", false);

    EXPECT_TRUE (editable.isEditableOnSingleClick());
    EXPECT_FALSE (editable.isEditableOnDoubleClick());
    EXPECT_FALSE (editable.doesLossOfFocusDiscardChanges());
    EXPECT_FALSE (readOnly.isEditable());

    for (auto* input : { &editable, &readOnly })
    {
        EXPECT_EQ (input->getBorderSize(), juce::BorderSize<int> (8, 0, 0, 0));
        EXPECT_TRUE (input->getName().isEmpty());
        EXPECT_TRUE (input->getText().isEmpty());
    }
}

TEST (TextInput, DrawsTheUnderlineOnlyWhenEditable)
{
    // Counts bright pixels on row 45 from x 10 to 169, which is 160 pixels. An editable input must
    // light more than 150 of them, and a read-only one must light none.
    const auto greyPixelsOnLine45 = [] (bool editable)
    {
        TextInput input ("Control name", editable);
        input.setSize (184, 55);
        const auto image = ComponentImage::render (input, juce::Colours::black);

        int count = 0;
        for (int x = 10; x < 170; ++x)
            if (image.getPixelAt (x, 45).getBrightness() > 0.2f)
                ++count;
        return count;
    };

    EXPECT_GT (greyPixelsOnLine45 (true), 150);
    EXPECT_EQ (greyPixelsOnLine45 (false), 0);
}

TEST (TextInput, DrawsItsCaptionAndTextEditableOrNot)
{
    for (bool editable : { true, false })
    {
        SCOPED_TRACE (editable ? "editable" : "read-only");
        TextInput input ("Program info", editable);
        input.setSize (184, 55);
        // The same input is rendered before and after its text is set, so any pixel that differs
        // in rows 20 to 43 comes from the text. Bright pixels in rows 4 to 19 of the empty render
        // count as the caption.
        const auto empty = ComponentImage::render (input, juce::Colours::black);

        input.setText ("1-01", juce::dontSendNotification);
        const auto withText = ComponentImage::render (input, juce::Colours::black);

        int captionPixels = 0, textChanges = 0;
        for (int y = 0; y < 55; ++y)
            for (int x = 0; x < 184; ++x)
            {
                if (y >= 4 && y < 20 && empty.getPixelAt (x, y).getBrightness() > 0.2f)
                    ++captionPixels;
                if (y >= 20 && y < 44 && empty.getPixelAt (x, y) != withText.getPixelAt (x, y))
                    ++textChanges;
            }

        EXPECT_GT (captionPixels, 0);
        EXPECT_GT (textChanges, 0);
    }
}

TEST (ActionButton, ItsComponentNameIsItsText)
{
    // Each text must reach both the component name and the button text.
    for (const auto* text : { "Remove", "Cancel", "Save" })
    {
        SCOPED_TRACE (text);
        ActionButton button (text);
        EXPECT_EQ (button.getName(), text);
        EXPECT_EQ (button.getButtonText(), text);
    }
}
