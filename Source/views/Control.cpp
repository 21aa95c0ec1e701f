/*
 * Base of the preset grid's control tiles. The constructor sets bounds, the colour from its text
 * and the shared component name; createControl picks the subclass for a type text. The painting
 * helpers share one look across kinds: the fill turns brighter under the mouse, the name sits in a
 * strip 20 px high at the bottom, and a white ring marks the tile while the drag-target flag is
 * set.
 */
#include "views/Control.h"

#include "views/Adr.h"
#include "views/Adsr.h"
#include "views/Colours.h"
#include "views/Dx7Env.h"
#include "views/Fader.h"
#include "views/List.h"
#include "views/Pad.h"

Control::Control (int newPageNumber,
                  int newSlot,
                  const juce::String& newLabel,
                  const juce::String& newType,
                  const juce::String& newColourString,
                  juce::Rectangle<int> bounds)
    : DraggableTile (newPageNumber, newSlot), label (newLabel), type (newType)
{
    // Every kind gets the same name, so code that goes by component names treats all kinds alike.
    setBounds (bounds);
    setColourFromString (newColourString);
    setName (controlText);
}

Control::~Control() = default;

// The match is exact and case-sensitive: "Fader" or an empty type gives a null pointer, which the
// caller must check.
std::unique_ptr<Control> Control::createControl (const juce::String& type,
                                                 int pageNumber,
                                                 int id,
                                                 const juce::String& label,
                                                 const juce::String& colourString,
                                                 juce::Rectangle<int> bounds)
{
    if (type == "fader")
        return std::make_unique<Fader> (pageNumber, id, label, colourString, bounds);
    if (type == "list")
        return std::make_unique<List> (pageNumber, id, label, colourString, bounds);
    if (type == "pad")
        return std::make_unique<Pad> (pageNumber, id, label, colourString, bounds);
    if (type == "adsr")
        return std::make_unique<Adsr> (pageNumber, id, label, colourString, bounds);
    if (type == "adr")
        return std::make_unique<Adr> (pageNumber, id, label, colourString, bounds);
    if (type == "dx7envelope")
        return std::make_unique<Dx7Env> (pageNumber, id, label, colourString, bounds);

    return nullptr;
}

void Control::resized() {}

void Control::setLabel (const juce::String& newLabel) { label = newLabel; }

void Control::setType (const juce::String& newType) { type = newType; }

void Control::setColourFromString (const juce::String& newColourString)
{
    // An empty text gives grey; any other text is parsed behind alpha 0x77.
    colour = QuorvelColours::tileColour (newColourString);
}

// Under the mouse the fill is the colour brightened by 0.4.
juce::Colour Control::getFillColour() const { return withMouseOver ? getAccentColour() : colour; }

juce::Colour Control::getAccentColour() const { return colour.brighter (0.4f); }

// A tile 100 by 80 gives a strip from y 60 to 80, inset by 4 to (4, 64, 92, 12).
juce::Rectangle<int> Control::getLabelArea() const
{
    return getLocalBounds().removeFromBottom (labelStripHeight).reduced (4);
}

void Control::drawLabel (juce::Graphics& g, juce::Rectangle<int> area, float fontHeight) const
{
    g.setColour (juce::Colours::white);
    g.setFont (fontHeight);
    // A name too wide for the area is shortened with an ellipsis.
    g.drawText (label, area, juce::Justification::centred, true);
}

void Control::paintDragTargetMark (juce::Graphics& g) const
{
    if (! withDragTarget)
        return;

    g.setColour (juce::Colours::white);
    // Inset 1 px so the 2 px stroke stays inside the tile, with corners of radius 3.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 3.0f, 2.0f);
}
