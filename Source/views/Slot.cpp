/*
 * Draws one empty grid cell and keeps its page, slot and caption. The grid sets these through
 * reset when it shows a page, and flips the drag mark while a tile passes over the cell. Mouse
 * enter and exit only toggle a hover flag and repaint. Paint chooses between a 2 px outlined box
 * for a drag target and a dashed outline that brightens under the mouse.
 */
#include "views/Slot.h"

Slot::Slot() { setName ("slot"); }

Slot::Slot (int newBankNumber, int newId) : Slot()
{
    bankNumber = newBankNumber;
    id = newId;
    // The caption is built once here. The single setters change bank or id without rebuilding it,
    // so reset sets all three together.
    programInfo = formatProgramInfo (newBankNumber, newId);
}

Slot::~Slot() = default;

void Slot::reset (int newBankNumber, int newId)
{
    setBankNumber (newBankNumber);
    setId (newId);
    setProgramInfo (formatProgramInfo (newBankNumber, newId));
    // Clears a mark left over from a drag on the page shown before.
    setDragTarget (false);
}

void Slot::setId (int newId) { id = newId; }

void Slot::setBankNumber (int newBankNumber) { bankNumber = newBankNumber; }

void Slot::setProgramInfo (const juce::String& newProgramInfo) { programInfo = newProgramInfo; }

void Slot::setDragTarget (bool shouldBeDragTarget)
{
    withDragTarget = shouldBeDragTarget;
    repaint();
}

juce::String Slot::formatProgramInfo (int bankNumber, int slot)
{
    // Both numbers are shifted to count from 1, and the slot is padded to two digits: bank 2, slot
    // 9 gives "3-10".
    return juce::String::formatted ("%d-%02d", bankNumber + 1, slot + 1);
}

void Slot::mouseEnter (const juce::MouseEvent&)
{
    withMouseOver = true;
    repaint();
}

void Slot::mouseExit (const juce::MouseEvent&)
{
    withMouseOver = false;
    repaint();
}

void Slot::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    constexpr float cornerSize = 3.0f;

    g.fillAll (juce::Colours::black);

    if (withDragTarget)
    {
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (area, cornerSize);
        g.setColour (juce::Colours::darkslategrey);
        g.drawRoundedRectangle (area, cornerSize, 2.0f);
    }
    else
    {
        juce::Path outline;
        outline.addRoundedRectangle (area, cornerSize);

        const juce::PathStrokeType stroke (1.0f);
        const float dashes[] = { 2.0f, 4.0f };
        // Turns the rounded outline into dash segments, 2 px drawn and 4 px skipped, which are
        // then stroked 1 px wide.
        stroke.createDashedStroke (outline, outline, dashes, 2);

        g.setColour (withMouseOver ? juce::Colours::darkslategrey.brighter (0.4f) : juce::Colours::darkslategrey);
        g.strokePath (outline, stroke);
    }

    g.setColour (juce::Colours::grey);
    g.setFont (12.0f);
    // The caption sits in the top 16 px strip, inset 4 px. Text too wide for it ends in an
    // ellipsis.
    g.drawText (programInfo, getLocalBounds().removeFromTop (16).reduced (4), juce::Justification::topLeft, true);
}

void Slot::resized() {}
