#pragma once

#include "model/CellRecords.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace Model
{
// The controller's current preset as last received: its pages, controls and
// groups, read from the preset JSON. The preset view reads and edits the records
// in place; nothing here is persisted or sent back to the controller.
//
// Controls and groups carry 0-based page numbers and slots (slot = row * 6 +
// column of the 6 x 6 grid); a page keeps the controller's 1-based id. The
// references that the getters return stay valid until the next import.
class Preset
{
public:
    struct Control
    {
        int slot = 0;
        int pageNumber = 0;
        juce::String colour;
        juce::String name;
        juce::String type;
        juce::Rectangle<int> bounds;
        int parameterId = 0;
        bool isUsed = false;
    };

    struct Page
    {
        int id = 0;
        juce::String name;
    };

    struct Group
    {
        int pageNumber = 0;
        int slot = 0;
        juce::String name;
        juce::Rectangle<int> bounds;
        juce::String colour;
        int span = 0;
    };

    struct Rule
    {
        int id = 0;
        int pPos = 0;
        int byte = 0;
        int bPos = 0;
        int size = 0;
        juce::String msg;
    };

    using MoveResult = CellRecords::MoveResult;

    Preset();

    // Replaces the document with the preset in `newJsonText`. Returns false (and
    // leaves the document empty) when the text is not JSON.
    bool importJson (const juce::String& newJsonText);

    juce::Array<Control>& getAllControls();
    juce::Array<Page>& getPages();
    juce::Array<Group>& getGroups();

    // The first control on that page and slot, used or not; a shared empty
    // record when there is none.
    Control& getControl (int pageNumber, int slot);

    // Whether `control` points at one of the document's own controls: false for
    // the empty record that a failed lookup returns, and for a record of a
    // document since replaced. The pointer is only compared, never followed.
    bool contains (const Control* control) const;
    bool contains (const Control& control) const { return contains (&control); }

    // Puts the control that getControl (pageNumber, fromSlot) finds on `toSlot`,
    // and every other control of that page on `toSlot` (shown or not) on
    // `fromSlot`, so that no cell ends up with two controls. Changes nothing
    // when the page has no control on `fromSlot`.
    MoveResult moveControl (int pageNumber, int fromSlot, int toSlot);

    juce::String getName() const;
    int getNumPatches (int deviceId) const;
    int getNumResponses (int deviceId, int patchNr) const;
    juce::Array<juce::uint8> getHeader (int deviceId, int patchNr, int responseNr) const;
    juce::Array<Rule> getRules (int deviceId, int patchNr, int responseNr) const;
    juce::Array<Rule> getRulesByByte (int deviceId, int patchNr, int responseNr, int byte) const;
    juce::Array<Rule> getRulesByParameter (int deviceId, int patchNr, int responseNr, int parameterId) const;
    juce::Array<Rule>
    getRulesByByteParameter (int deviceId, int patchNr, int responseNr, int byte, int parameterId) const;

    // The used controls as a JSON array of { slot, name, pageNumber, color }, 0-based.
    juce::String exportJson() const;
    juce::String exportControlJson (int pageNumber, int slot);

private:
    void reset();
    bool parse (const juce::String& newJsonText);
    void parsePages (juce::var json);
    void parseControls (juce::var json);
    void parseGroups (juce::var json);
    static juce::Rectangle<int> parseBounds (juce::var json);
    juce::var getVarControl (const Control& control) const;
    static int getGroupSlot (juce::Rectangle<int> bounds);
    static int getGroupSpan (juce::Rectangle<int> bounds);

    juce::var getPatches (int deviceId) const;
    juce::var getResponses (int deviceId, int patchNr) const;
    juce::var getResponse (int deviceId, int patchNr, int responseNr) const;
    juce::Array<Rule> readRules (int deviceId, int patchNr, int responseNr, bool longKeys) const;

    juce::var json;
    juce::Array<Control> controls;
    juce::Array<Page> pages;
    juce::Array<Group> groups;
    Control emptyControl;

    JUCE_LEAK_DETECTOR (Preset)
};
} // namespace Model
