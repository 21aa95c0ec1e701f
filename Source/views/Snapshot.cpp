/*
 * Paints the tile of one used snapshot: the record's colour string turned into a fill, the caption
 * in the top corner and the name centred. The constructor fills label, colour and caption from the
 * record once, and nothing here changes them afterwards, so a changed record needs a new tile,
 * which the grid builds on reload. The component name marks the tile as a snapshot, and the hover
 * and drag flags it paints from belong to DraggableTile.
 */
#include "views/Snapshot.h"

#include "views/Colours.h"
#include "views/Slot.h"

const juce::String Snapshot::snapshotText ("Snapshot");

Snapshot::Snapshot (int newBankNumber,
                    int newSlot,
                    const juce::String& newLabel,
                    const juce::String& newColourString,
                    juce::Rectangle<int> bounds)
    : DraggableTile (newBankNumber, newSlot)
{
    setLabel (newLabel);
    // The grid passes the bounds of the record's cell, so the tile lies over that cell from the
    // start.
    setBounds (bounds);
    setColourFromString (newColourString);
    setProgramInfo (formatProgramInfo (newBankNumber, newSlot));
    setName (snapshotText);
}

Snapshot::~Snapshot() = default;

juce::String Snapshot::formatProgramInfo (int bankNumber, int slot)
{
    // Uses Slot's format so a tile's caption matches the cell beneath it: bank 0, slot 5 gives
    // "1-06".
    return Slot::formatProgramInfo (bankNumber, slot);
}

void Snapshot::setLabel (const juce::String& newLabel) { label = newLabel; }
void Snapshot::setColourFromString (const juce::String& newColourString)
{
    colour = QuorvelColours::tileColour (newColourString);
}
void Snapshot::setProgramInfo (const juce::String& newProgramInfo) { programInfo = newProgramInfo; }

void Snapshot::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    constexpr float cornerSize = 3.0f;

    // The background goes down first, so the corners outside the rounded fill show the page
    // colour.
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    if (withDragTarget)
    {
        // A drag target is painted 0.4 darker with a 2 px white outline. Otherwise the tile's
        // colour is painted, brightened by 0.4 under the mouse.
        g.setColour (colour.darker (0.4f));
        g.fillRoundedRectangle (area, cornerSize);
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (area, cornerSize, 2.0f);
    }
    else
    {
        g.setColour (withMouseOver ? colour.brighter (0.4f) : colour);
        g.fillRoundedRectangle (area, cornerSize);
    }

    auto labelArea = getLocalBounds();
    // The top 16 px hold the caption, and the name is centred in the rest of the tile.
    const auto captionArea = labelArea.removeFromTop (16);

    g.setColour (juce::Colours::white);
    g.setFont (12.0f);
    g.drawText (programInfo, captionArea.reduced (4), juce::Justification::topLeft, true);
    g.setFont (14.0f);
    g.drawText (label, labelArea.reduced (4), juce::Justification::centred, true);
}

void Snapshot::resized() {}
