/*
 * Checks how a Slot paints under the mouse. The window holds two cells side by side. The test
 * renders the first cell with the mouse away, as a drag target and under the mouse, then compares
 * the pictures: hovering changes the cell, the drag mark looks the same with or without the mouse,
 * reset (0, 0) keeps the hover look, and moving onto the other cell brings the plain picture back.
 */
#include "views/Slot.h"

#include "support/ComponentImage.h"
#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

namespace
{
// Two cells side by side in a window, so that the mouse can be moved over one.
struct CellWindow
{
    CellWindow()
    {
        content.setSize (300, 100);
        content.addAndMakeVisible (hovered);
        content.addAndMakeVisible (other);
        hovered.setBounds (10, 10, 120, 52);
        other.setBounds (150, 10, 120, 52);
        hovered.reset (0, 0);
        other.reset (0, 1);
        // The window is made last, once both cells are laid out inside the content.
        window = std::make_unique<TestWindow> (content);
    }

    juce::Component content;
    Slot hovered;
    Slot other;
    std::unique_ptr<TestWindow> window;
};
} // namespace

TEST (SlotWithMouse, BrightensItsDashedOutlineUnderTheMouseButNotItsDragMark)
{
    CellWindow window;
    MouseDriver mouse (window.content);
    // (290, 90) lies in the content but outside both cells, which span x 10 to 130 and 150 to 270,
    // so the next render is the cell without the mouse.
    mouse.moveTo (window.content, { 290, 90 });

    const auto plain = ComponentImage::render (window.hovered);
    window.hovered.setDragTarget (true);
    const auto marked = ComponentImage::render (window.hovered);
    window.hovered.setDragTarget (false);

    mouse.moveTo (window.hovered, { 60, 30 });
    const auto hovered = ComponentImage::render (window.hovered);
    EXPECT_FALSE (ComponentImage::same (plain, hovered));

    window.hovered.setDragTarget (true);
    // `marked` was rendered without the mouse, so this shows the drag mark covers the hover
    // brightening.
    EXPECT_TRUE (ComponentImage::same (ComponentImage::render (window.hovered), marked));

    window.hovered.setDragTarget (false);
    EXPECT_TRUE (ComponentImage::same (ComponentImage::render (window.hovered), hovered));

    window.hovered.reset (0, 0);
    EXPECT_TRUE (ComponentImage::same (ComponentImage::render (window.hovered), hovered));

    mouse.moveTo (window.other, { 60, 30 });
    // The mouse has only moved to the neighbour, yet the first cell returns to its plain picture.
    EXPECT_TRUE (ComponentImage::same (ComponentImage::render (window.hovered), plain));
}
