/*
 * Tests Model::Preset: importing a preset JSON document into pages, controls and groups, reading
 * its response and rule tables, finding controls by page and cell, exporting the used controls and
 * moving controls between cells. Most tests import fixtures through the imported helper, while
 * others give inline JSON to pin how missing, malformed or wrongly typed values are read. Several
 * tests rely on getControl returning a reference either into the control list or to one shared
 * empty record, and on contains telling the two apart.
 */
#include "model/PresetModel.h"

#include "support/Fixtures.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A fixture that does not import fails the calling test without stopping it.
Model::Preset imported (const char* name)
{
    Model::Preset preset;
    EXPECT_TRUE (preset.importJson (loadFixture ("preset/" + juce::String (name))));
    return preset;
}
} // namespace

TEST (PresetDocument, ControlsTakeTheirCellAndPageFromTheirOneBasedIds)
{
    auto preset = imported ("controls.json");
    const auto& controls = preset.getAllControls();

    struct Case
    {
        const char* name;
        int slot;
        int pageNumber;
    };
    // A control's cell is (id - 1) % 36 with C++ truncation, and its page is its pageId minus one.
    // So id 40 on pageId 2 is cell 3 of page 1, and id 0 gives cell -1. Duplicate ids are kept as
    // separate records in document order.
    const Case cases[] = { { "Cutoff", 0, 0 }, { "Last", 35, 0 },      { "Wrapped", 0, 1 },  { "Fourth", 3, 1 },
                           { "Zero", -1, 0 },  { "Negative", -6, -1 }, { "Duplicate", 0, 0 } };

    ASSERT_EQ (controls.size(), (int) std::size (cases));

    for (int i = 0; i < controls.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        EXPECT_EQ (controls[i].name, cases[i].name);
        EXPECT_EQ (controls[i].slot, cases[i].slot);
        EXPECT_EQ (controls[i].pageNumber, cases[i].pageNumber);
        // Every imported control starts as used.
        EXPECT_TRUE (controls[i].isUsed);
    }
}

TEST (PresetDocument, ControlsKeepTheirColourTypeBoundsAndFirstParameterAsSent)
{
    auto preset = imported ("controls.json");
    const auto& controls = preset.getAllControls();

    struct Case
    {
        const char* name;
        const char* colour;
        const char* type;
        juce::Rectangle<int> bounds;
        int parameterId;
    };
    // Colour, type and bounds are kept as sent, and parameterId reads 0 for the controls shown
    // without one.
    const Case cases[] = { { "Cutoff", "F45C51", "fader", { 0, 40, 146, 35 }, 74 },
                           { "Last", "", "pad", { 730, 440, 146, 35 }, 12 },
                           { "Wrapped", "529DEC", "list", { 0, 40, 0, 0 }, 0 },
                           { "Fourth", "03A598", "adsr", { 438, 40, 146, 35 }, 0 },
                           { "Zero", "", "fader", {}, 0 },
                           { "Negative", "", "knob", {}, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto* control =
            std::find_if (controls.begin(), controls.end(), [&] (auto& r) { return r.name == c.name; });
        ASSERT_NE (control, controls.end());
        EXPECT_EQ (control->colour, c.colour);
        EXPECT_EQ (control->type, c.type);
        EXPECT_EQ (control->bounds, c.bounds);
        EXPECT_EQ (control->parameterId, c.parameterId);
    }
}

TEST (PresetDocument, PagesKeepTheirOneBasedIdsAndNamesInOrder)
{
    auto preset = imported ("controls.json");

    ASSERT_EQ (preset.getPages().size(), 2);
    // Page ids stay one-based as in the document and pages keep document order, whereas a
    // control's pageNumber is zero-based.
    EXPECT_EQ (preset.getPages()[0].id, 1);
    EXPECT_EQ (preset.getPages()[0].name, "Synth");
    EXPECT_EQ (preset.getPages()[1].id, 3);
    EXPECT_EQ (preset.getPages()[1].name, "Effects");
    EXPECT_EQ (preset.getName(), "Controls");
}

TEST (PresetDocument, GroupsTakeTheirFirstCellAndSpanFromTheirBounds)
{
    auto preset = imported ("groups.json");
    const auto& groups = preset.getGroups();

    struct Case
    {
        const char* name;
        int pageNumber;
        int slot;
        int span;
    };
    // Groups get their cell and span from their bounds. Columns are 146 wide, so x 146 is column 1
    // and x 300 is column 2: Filter's slot 8 is row 1, column 2, and its 340 width spans 3
    // columns. A zero or narrow width still spans 1, a negative x lands in column 0, and the group
    // below the grid gets slot 36.
    const Case cases[] = { { "Filter", 0, 8, 3 }, { "Left", 0, 0, 1 },   { "Narrow", 1, 0, 1 },
                           { "Wide", 1, 0, 2 },   { "Below", 2, 36, 1 }, { "Short", -1, 1, 1 } };

    ASSERT_EQ (groups.size(), (int) std::size (cases));

    for (int i = 0; i < groups.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        EXPECT_EQ (groups[i].name, cases[i].name);
        EXPECT_EQ (groups[i].pageNumber, cases[i].pageNumber);
        EXPECT_EQ (groups[i].slot, cases[i].slot);
        EXPECT_EQ (groups[i].span, cases[i].span);
    }

    EXPECT_EQ (groups[0].colour, "529DEC");
    // Group bounds are kept as sent, even when they are negative or empty.
    EXPECT_EQ (groups[0].bounds, juce::Rectangle<int> (300, 90, 340, 16));
    EXPECT_EQ (groups[1].bounds, juce::Rectangle<int> (-100, 0, 100, 16));
    EXPECT_EQ (groups[5].bounds, juce::Rectangle<int> (146, 0, 0, 0));
}

TEST (PresetDocument, GetControlFindsTheFirstRecordOfACellOrTheSharedEmptyRecord)
{
    auto preset = imported ("controls.json");

    // The reference points at the first matching record in the list and keeps doing so after the
    // record is marked unused, so writes through it change the document.
    auto& first = preset.getControl (0, 0);
    EXPECT_EQ (first.name, "Cutoff");
    EXPECT_EQ (&first, &preset.getAllControls().getReference (0));

    first.isUsed = false;
    EXPECT_EQ (&preset.getControl (0, 0), &first);

    EXPECT_EQ (preset.getControl (1, 3).name, "Fourth");
    EXPECT_EQ (preset.getControl (0, -1).name, "Zero");

    // A miss returns one shared empty record and adds no list entry. Writes to it persist, later
    // misses return the same address, and a new import neither clears nor replaces it.
    auto& miss = preset.getControl (0, 20);
    EXPECT_FALSE (miss.isUsed);
    EXPECT_TRUE (miss.name.isEmpty());
    miss.name = "Written";

    EXPECT_EQ (&preset.getControl (5, 5), &miss);
    EXPECT_EQ (preset.getControl (5, 5).name, "Written");
    EXPECT_EQ (preset.getAllControls().size(), 7);

    ASSERT_TRUE (preset.importJson (loadFixture ("preset/groups.json")));
    EXPECT_EQ (&preset.getControl (0, 0), &miss);
    EXPECT_EQ (miss.name, "Written");
}

TEST (PresetDocument, TextThatIsNotJsonEmptiesTheDocumentAndIsTraced)
{
    auto preset = imported ("controls.json");
    StderrCapture capture;

    // Text that fails to parse returns false, writes a trace line to standard error and clears the
    // pages, controls and groups of the earlier import.
    EXPECT_FALSE (preset.importJson ("{ \"pages\": [ { \"id\": 1 } "));

    EXPECT_TRUE (capture.lines().contains ("Preset::parse: failed"));
    EXPECT_TRUE (preset.getAllControls().isEmpty());
    EXPECT_TRUE (preset.getPages().isEmpty());
    EXPECT_TRUE (preset.getGroups().isEmpty());
}

TEST (PresetDocument, MalformedAndPartialDocumentsReadAsEmptyOrDefault)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool imported;
        int pages, controls, groups;
    };
    // Only unparsable text fails to import. Empty text, a top-level array, lists that are not
    // arrays and missing lists all import as empty, while elements of the wrong kind still count
    // as records. Values of the wrong kind never give a parameter and keep the cell within -35 to
    // 35, even for ids at the int limits.
    const Case cases[] = {
        { "not JSON", "preset", false, 0, 0, 0 },
        { "empty text", "", true, 0, 0, 0 },
        { "an array", "[ { \"id\": 1 } ]", true, 0, 0, 0 },
        { "lists of the wrong kind", R"({ "pages": 5, "controls": { "id": 1 }, "groups": "none" })", true, 0, 0, 0 },
        { "elements of the wrong kind",
          R"({ "pages": [ 1, "two", null ], "controls": [ 5, [ 1 ] ], "groups": [ true ] })",
          true,
          3,
          2,
          1 },
        { "missing lists", R"({ "name": "Nothing" })", true, 0, 0, 0 },
        { "values of the wrong kind",
          R"({ "controls": [ { "id": "7abc", "pageId": 2.9, "bounds": "0,0,1,1", "values": { "message": 1 } },
                             { "id": 1e30, "pageId": -1e30, "bounds": [ null, "12", 3.7, [] ], "values": [ 5 ] },
                             { "id": -2147483648, "pageId": -2147483648, "values": [ { "message": [] } ] } ],
              "groups": [ { "bounds": { "x": 1 }, "pageId": "x" } ] })",
          true,
          0,
          3,
          1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Model::Preset preset;

        EXPECT_EQ (preset.importJson (c.text), c.imported);
        EXPECT_EQ (preset.getPages().size(), c.pages);
        EXPECT_EQ (preset.getAllControls().size(), c.controls);
        EXPECT_EQ (preset.getGroups().size(), c.groups);

        for (auto& control : preset.getAllControls())
        {
            EXPECT_EQ (control.parameterId, 0);
            EXPECT_GE (control.slot, -35);
            EXPECT_LE (control.slot, 35);
        }

        // None of these documents carries responses, so the queries come back empty, and export
        // still yields text.
        EXPECT_EQ (preset.getNumPatches (0), 0);
        EXPECT_TRUE (preset.getRules (0, 0, 0).isEmpty());
        EXPECT_FALSE (preset.exportJson().isEmpty());
    }
}

TEST (PresetDocument, ValuesOfTheWrongKindReadAsTheirNumberOrZero)
{
    Model::Preset preset;
    // Strings are read as their leading number and decimals are truncated: "7abc" is id 7, so cell
    // 6, and pageId 2.9 is 2, so page 1. A number becomes text where a name is expected, and the
    // bound entries null, "12", 3.7 and a missing height read 0, 12, 3 and 0.
    ASSERT_TRUE (preset.importJson (R"({ "pages": [ { "id": "3rd", "name": 12 } ],
        "controls": [ { "id": "7abc", "pageId": 2.9, "name": 5, "bounds": [ null, "12", 3.7 ] } ] })"));

    EXPECT_EQ (preset.getPages()[0].id, 3);
    EXPECT_EQ (preset.getPages()[0].name, "12");

    const auto& control = preset.getAllControls()[0];
    EXPECT_EQ (control.slot, 6);
    EXPECT_EQ (control.pageNumber, 1);
    EXPECT_EQ (control.name, "5");
    EXPECT_EQ (control.bounds, juce::Rectangle<int> (0, 12, 3, 0));
}

TEST (PresetDocument, ResponseQueriesFollowDevicePatchAndResponse)
{
    Model::Preset empty;
    EXPECT_EQ (empty.getNumPatches (0), 0);

    auto preset = imported ("responses.json");

    // Arguments are device, patch and response index, in that order; any index out of range gives
    // zero or an empty header rather than failing.
    EXPECT_EQ (preset.getNumPatches (0), 2);
    EXPECT_EQ (preset.getNumPatches (1), 0);
    EXPECT_EQ (preset.getNumPatches (2), 0);
    EXPECT_EQ (preset.getNumPatches (-1), 0);
    EXPECT_EQ (preset.getNumResponses (0, 0), 2);
    EXPECT_EQ (preset.getNumResponses (0, 1), 0);
    EXPECT_EQ (preset.getNumResponses (0, 7), 0);

    const juce::Array<juce::uint8> header{ 0xF0, 0x07, 0x16, 0x41 };
    EXPECT_EQ (preset.getHeader (0, 0, 0), header);
    EXPECT_TRUE (preset.getHeader (0, 0, 1).isEmpty());
    EXPECT_TRUE (preset.getHeader (0, 1, 0).isEmpty());
    EXPECT_TRUE (preset.getHeader (3, 0, 0).isEmpty());
}

TEST (PresetDocument, RuleQueriesReadTheLongOrTheShortKeys)
{
    auto preset = imported ("responses.json");

    // Each rule is printed as id, pPos, byte, bPos, size and msg, with rules joined by "|", so a
    // whole result compares as one string.
    const auto describe = [] (const juce::Array<Model::Preset::Rule>& rules)
    {
        juce::StringArray lines;
        for (const auto& r : rules)
            lines.add (juce::StringArray{ juce::String (r.id),
                                          juce::String (r.pPos),
                                          juce::String (r.byte),
                                          juce::String (r.bPos),
                                          juce::String (r.size),
                                          r.msg }
                           .joinIntoString (" "));
        return lines.joinIntoString ("|");
    };

    EXPECT_EQ (describe (preset.getRules (0, 0, 0)), "1 0 4 2 7 cc7|2 7 5 0 3 cc14|0 0 4 0 0 nrpn|0 0 6 0 0 cc7");
    EXPECT_EQ (describe (preset.getRulesByByte (0, 0, 0, 4)), "0 0 4 0 0 cc7|3 1 4 5 2 nrpn");
    EXPECT_EQ (describe (preset.getRulesByByteParameter (0, 0, 0, 4, 1)), "1 0 4 2 7 cc7");
    EXPECT_EQ (describe (preset.getRulesByByteParameter (0, 0, 0, 6, 1)), "");
    EXPECT_TRUE (preset.getRules (0, 1, 0).isEmpty());
    EXPECT_TRUE (preset.getRulesByByte (1, 0, 0, 4).isEmpty());

    // getRulesByParameter writes trace lines to standard error as it searches. The capture pins
    // them exactly, so changing that output breaks this test.
    StderrCapture capture;
    EXPECT_EQ (describe (preset.getRulesByParameter (0, 0, 0, 1)), "1 0 6 0 7 cc7");
    const juce::StringArray traces{ "parameterNumber = 0",
                                    "parameterNumber = 0",
                                    "parameterNumber = 3",
                                    "parameterNumber = 1",
                                    "x" };
    EXPECT_EQ (capture.lines(), traces);
}

TEST (PresetDocument, ExportsTheUsedControlsZeroBased)
{
    auto preset = imported ("controls.json");
    // Marking the control at page 0, cell 35 unused drops it from the export, which leaves 6 of
    // the 7.
    preset.getControl (0, 35).isUsed = false;

    const auto exported = juce::JSON::parse (preset.exportJson());
    ASSERT_TRUE (exported.isArray());
    ASSERT_EQ (exported.size(), 6);

    const auto& first = exported[0];
    auto* object = first.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& properties = object->getProperties();
    // Each exported control has exactly these four keys in this order, with slot and pageNumber
    // zero-based and the colour under "color".
    ASSERT_EQ (properties.size(), 4);
    EXPECT_EQ (properties.getName (0).toString(), "slot");
    EXPECT_EQ (properties.getName (1).toString(), "name");
    EXPECT_EQ (properties.getName (2).toString(), "pageNumber");
    EXPECT_EQ (properties.getName (3).toString(), "color");
    EXPECT_EQ ((int) first["slot"], 0);
    EXPECT_EQ (first["name"].toString(), "Cutoff");
    EXPECT_EQ ((int) first["pageNumber"], 0);
    EXPECT_EQ (first["color"].toString(), "F45C51");

    EXPECT_EQ (exported[1]["name"].toString(), "Wrapped");
    EXPECT_EQ ((int) exported[1]["pageNumber"], 1);
    // The export is formatted across several lines rather than on one.
    EXPECT_TRUE (preset.exportJson().containsChar ('\n'));

    const auto one = juce::JSON::parse (preset.exportControlJson (1, 3));
    EXPECT_EQ (one["name"].toString(), "Fourth");
    EXPECT_EQ ((int) one["slot"], 3);

    // A miss exports the shared empty record, with an empty name and slot 0.
    const auto miss = juce::JSON::parse (preset.exportControlJson (4, 4));
    EXPECT_EQ (miss["name"].toString(), "");
    EXPECT_EQ ((int) miss["slot"], 0);

    Model::Preset empty;
    EXPECT_EQ (juce::JSON::parse (empty.exportJson()).size(), 0);
}

TEST (PresetDocument, KnowsItsOwnControlsFromTheEmptyRecord)
{
    auto preset = imported ("controls.json");

    // contains is true only for an address inside the document's own control list, so it rejects
    // the shared empty record, null and a copy.
    EXPECT_TRUE (preset.contains (&preset.getControl (0, 0)));
    EXPECT_FALSE (preset.contains (&preset.getControl (5, 5)));
    EXPECT_FALSE (preset.contains (nullptr));

    const auto copy = preset.getControl (0, 0);
    EXPECT_FALSE (preset.contains (&copy));

    const auto* held = &preset.getControl (0, 0);
    // A failed import empties the list, so an address taken before no longer counts, and
    // getControl then returns the empty record.
    ASSERT_FALSE (preset.importJson ("broken"));
    EXPECT_FALSE (preset.contains (held));
    EXPECT_FALSE (preset.contains (&preset.getControl (0, 0)));
}

TEST (PresetDocument, AMoveSwapsEveryControlOnTheTargetWithTheFirstOnTheSource)
{
    // Control ids count cells from 1 across pages of 36: id 8 is page 1, cell 7.
    struct Case
    {
        const char* label;
        const char* controls;
        int from;
        int to;
        bool moved;
        bool displaced;
        // Slots of the document's controls after the move, in document order.
        std::vector<int> slotsAfter;
    };
    // On page 0, every control on the target cell goes to the source cell, and only the first
    // control on the source goes to the target. moved is false only when the source has no control
    // on that page, and displaced is true only when the target had one. In "onto two controls",
    // cells 3, 7, 3 become 7, 3, 7.
    const Case cases[] = {
        { "onto an empty cell",
          R"([ { "id": 8, "pageId": 1 }, { "id": 4, "pageId": 1 } ])",
          7,
          9,
          true,
          false,
          { 9, 3 } },
        { "onto a control", R"([ { "id": 8, "pageId": 1 }, { "id": 4, "pageId": 1 } ])", 7, 3, true, true, { 3, 7 } },
        { "onto two controls",
          R"([ { "id": 4, "pageId": 1 }, { "id": 8, "pageId": 1 }, { "id": 4, "pageId": 1 } ])",
          7,
          3,
          true,
          true,
          { 7, 3, 7 } },
        { "from a cell that two controls share",
          R"([ { "id": 8, "pageId": 1 }, { "id": 8, "pageId": 1 }, { "id": 4, "pageId": 1 } ])",
          7,
          3,
          true,
          true,
          { 3, 7, 7 } },
        { "onto a cell that only another page uses",
          R"([ { "id": 8, "pageId": 1 }, { "id": 40, "pageId": 2 } ])",
          7,
          3,
          true,
          false,
          { 3, 3 } },
        { "from an empty cell",
          R"([ { "id": 8, "pageId": 2 }, { "id": 4, "pageId": 1 } ])",
          7,
          3,
          false,
          false,
          { 7, 3 } },
        { "onto its own cell",
          R"([ { "id": 8, "pageId": 1 }, { "id": 8, "pageId": 1 } ])",
          7,
          7,
          true,
          false,
          { 7, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Model::Preset preset;
        ASSERT_TRUE (preset.importJson (juce::String (R"({ "controls": )") + c.controls + " }"));
        juce::Array<int> pagesBefore;

        for (const auto& control : preset.getAllControls())
            pagesBefore.add (control.pageNumber);

        // The last control is a removed one: a move takes it along all the same.
        preset.getAllControls().getReference (preset.getAllControls().size() - 1).isUsed = false;

        // Only page 0 is moved: a control of another page keeps its cell even when the cell number
        // matches, as in the id 40 case.
        const auto result = preset.moveControl (0, c.from, c.to);

        EXPECT_EQ (result.moved, c.moved);
        EXPECT_EQ (result.displaced, c.displaced);
        const auto& controls = preset.getAllControls();
        ASSERT_EQ (controls.size(), (int) c.slotsAfter.size());

        for (int i = 0; i < controls.size(); ++i)
        {
            EXPECT_EQ (controls[i].slot, c.slotsAfter[(size_t) i]) << "control " << i;
            // A move changes cells only, so each control's page must equal its page before the
            // move.
            EXPECT_EQ (controls[i].pageNumber, pagesBefore[i]) << "control " << i;
        }
    }

    Model::Preset empty;
    // An empty document has nothing to move. The second check confirms that the attempt wrote
    // nothing into the record returned for a miss.
    EXPECT_FALSE (empty.moveControl (0, 0, 1).moved);
    EXPECT_EQ (empty.exportControlJson (0, 1), Model::Preset().exportControlJson (0, 1));
}
