/*
 * Turns the controller's preset JSON into editable lists of pages, controls and groups, and
 * answers queries on the patches of the raw document it keeps. importJson clears the lists, parses
 * the text into the member json, and then fills pages, controls and groups from that document's
 * top-level arrays. The patch, response and rule getters read the kept json again on each call, so
 * they reflect the last text that parsed. Export writes a reduced form of the controls back out as
 * JSON text.
 */
#include "model/PresetModel.h"

#include "model/Json.h"

#include <limits>

namespace
{
// A 1-based number from the controller made 0-based, kept inside the int range.
int zeroBased (int oneBased) { return oneBased == std::numeric_limits<int>::min() ? oneBased : oneBased - 1; }
} // namespace

namespace Model
{
Preset::Preset() = default;

bool Preset::importJson (const juce::String& newJsonText)
{
    // Clearing first means a text that fails to parse leaves no records of the previous preset
    // behind, and references or pointers taken from the old lists no longer point into them.
    reset();
    return parse (newJsonText);
}

juce::Array<Preset::Control>& Preset::getAllControls() { return controls; }

juce::Array<Preset::Page>& Preset::getPages() { return pages; }

juce::Array<Preset::Group>& Preset::getGroups() { return groups; }

Preset::Control& Preset::getControl (int pageNumber, int slot)
{
    // A miss returns the member emptyControl, so callers always get a reference and use contains
    // to tell the two cases apart.
    auto* control = CellRecords::find (controls, &Control::pageNumber, pageNumber, slot);
    return control != nullptr ? *control : emptyControl;
}

bool Preset::contains (const Control* control) const { return CellRecords::contains (controls, control); }

Preset::MoveResult Preset::moveControl (int pageNumber, int fromSlot, int toSlot)
{
    return CellRecords::move (controls, &Control::pageNumber, pageNumber, fromSlot, toSlot);
}

void Preset::reset()
{
    controls.clear();
    pages.clear();
    groups.clear();
}

bool Preset::parse (const juce::String& newJsonText)
{
    // The parsed value goes straight into the member json, which getName and the patch, response
    // and rule getters read later.
    if (Json::parse (newJsonText, json).failed())
    {
        juce::Logger::outputDebugString ("Preset::parse: failed");
        return false;
    }

    parsePages (json);
    parseControls (json);
    parseGroups (json);
    return true;
}

void Preset::parsePages (juce::var document)
{
    const auto list = Json::property (document, "pages");

    for (int i = 0; i < Json::size (list); ++i)
    {
        const auto page = Json::element (list, i);
        pages.add ({ Json::intProperty (page, "id"), Json::textProperty (page, "name") });
    }
}

void Preset::parseControls (juce::var document)
{
    const auto list = Json::property (document, "controls");

    for (int i = 0; i < Json::size (list); ++i)
    {
        const auto object = Json::element (list, i);
        // The id is widened to 64 bits so that id - 1 cannot overflow for the smallest int. The
        // slot wraps every 36 ids, so id 1 gives slot 0 and id 40 gives slot 3.
        const auto id = (juce::int64) Json::intProperty (object, "id");
        // Only the first entry of values is read, and its message's parameterNumber becomes the
        // control's parameterId.
        const auto firstValue = Json::element (Json::property (object, "values"), 0);

        Control control;
        control.slot = (int) ((id - 1) % 36);
        control.name = Json::textProperty (object, "name");
        // A pageId of 1 becomes page 0, the numbering that getControl and moveControl match on.
        control.pageNumber = zeroBased (Json::intProperty (object, "pageId"));
        control.colour = Json::textProperty (object, "color");
        control.type = Json::textProperty (object, "type");
        control.bounds = parseBounds (Json::property (object, "bounds"));
        control.parameterId = Json::intProperty (Json::property (firstValue, "message"), "parameterNumber");
        // Every parsed control is marked used, and that flag is what exportJson filters on.
        control.isUsed = true;
        controls.add (control);
    }
}

void Preset::parseGroups (juce::var document)
{
    const auto list = Json::property (document, "groups");

    for (int i = 0; i < Json::size (list); ++i)
    {
        const auto object = Json::element (list, i);

        Group group;
        group.pageNumber = zeroBased (Json::intProperty (object, "pageId"));
        group.name = Json::textProperty (object, "name");
        group.colour = Json::textProperty (object, "color");
        group.bounds = parseBounds (Json::property (object, "bounds"));
        // Slot and span come from the pixel bounds, not from the JSON.
        group.slot = getGroupSlot (group.bounds);
        group.span = getGroupSpan (group.bounds);
        groups.add (group);
    }
}

juce::Rectangle<int> Preset::parseBounds (juce::var values)
{
    return { Json::toInt (Json::element (values, 0)),
             Json::toInt (Json::element (values, 1)),
             Json::toInt (Json::element (values, 2)),
             Json::toInt (Json::element (values, 3)) };
}

// The column is x / 146 and the row is y / 80, both truncated. For example, bounds at (300, 170)
// give column 2 and row 2, so the slot is 2 + 2 * 6 = 14.
int Preset::getGroupSlot (juce::Rectangle<int> bounds) { return bounds.getX() / 146 + (bounds.getY() / 80) * 6; }

// A width of 350 gives 350 / 170 = 2, plus one, for a span of 3. Any width below 170 gives 1.
int Preset::getGroupSpan (juce::Rectangle<int> bounds) { return bounds.getWidth() / 170 + 1; }

juce::String Preset::getName() const { return Json::textProperty (json, "name"); }

juce::var Preset::getPatches (int deviceId) const
{
    // deviceId is used as an index into the document's devices array, and the result is that
    // device's patch value.
    return Json::property (Json::element (Json::property (json, "devices"), deviceId), "patch");
}

juce::var Preset::getResponses (int deviceId, int patchNr) const
{
    return Json::property (Json::element (getPatches (deviceId), patchNr), "responses");
}

int Preset::getNumPatches (int deviceId) const { return Json::size (getPatches (deviceId)); }

int Preset::getNumResponses (int deviceId, int patchNr) const { return Json::size (getResponses (deviceId, patchNr)); }

juce::var Preset::getResponse (int deviceId, int patchNr, int responseNr) const
{
    return Json::element (getResponses (deviceId, patchNr), responseNr);
}

juce::Array<juce::uint8> Preset::getHeader (int deviceId, int patchNr, int responseNr) const
{
    const auto header = Json::property (getResponse (deviceId, patchNr, responseNr), "header");
    juce::Array<juce::uint8> bytes;

    for (int i = 0; i < Json::size (header); ++i)
        bytes.add ((juce::uint8) (Json::element (header, i).toString().getHexValue32() & 0xff));

    return bytes;
}

juce::Array<Preset::Rule> Preset::readRules (int deviceId, int patchNr, int responseNr, bool longKeys) const
{
    const auto list = Json::property (getResponse (deviceId, patchNr, responseNr), "rules");
    juce::Array<Rule> rules;

    for (int i = 0; i < Json::size (list); ++i)
    {
        const auto object = Json::element (list, i);
        Rule rule;
        // The long and short key sets name the same fields; byte and type are spelled alike in
        // both.
        rule.id = Json::intProperty (object, longKeys ? "parameterNumber" : "id");
        rule.pPos = Json::intProperty (object, longKeys ? "parameterBitPosition" : "pPos");
        rule.byte = Json::intProperty (object, "byte");
        rule.bPos = Json::intProperty (object, longKeys ? "byteBitPosition" : "bPos");
        rule.size = Json::intProperty (object, longKeys ? "bitWidth" : "size");
        rule.msg = Json::textProperty (object, "type");
        rules.add (rule);
    }

    return rules;
}

juce::Array<Preset::Rule> Preset::getRules (int deviceId, int patchNr, int responseNr) const
{
    // getRules and getRulesByByteParameter read the long keys, while getRulesByByte and
    // getRulesByParameter read the short ones.
    return readRules (deviceId, patchNr, responseNr, true);
}

juce::Array<Preset::Rule> Preset::getRulesByByte (int deviceId, int patchNr, int responseNr, int byte) const
{
    juce::Array<Rule> kept;

    for (const auto& rule : readRules (deviceId, patchNr, responseNr, false))
        if (rule.byte == byte)
            kept.add (rule);

    return kept;
}

juce::Array<Preset::Rule> Preset::getRulesByParameter (int deviceId, int patchNr, int responseNr, int parameterId) const
{
    juce::Array<Rule> kept;

    for (const auto& rule : readRules (deviceId, patchNr, responseNr, false))
    {
        // Each rule's id is traced before the comparison, whether it matches or not.
        juce::Logger::outputDebugString ("parameterNumber = " + juce::String (rule.id));

        if (rule.id == parameterId)
        {
            juce::Logger::outputDebugString ("x");
            kept.add (rule);
        }
    }

    return kept;
}

juce::Array<Preset::Rule>
Preset::getRulesByByteParameter (int deviceId, int patchNr, int responseNr, int byte, int parameterId) const
{
    juce::Array<Rule> kept;

    // A rule is kept only when both its byte and its id match.
    for (const auto& rule : readRules (deviceId, patchNr, responseNr, true))
        if (rule.byte == byte && rule.id == parameterId)
            kept.add (rule);

    return kept;
}

juce::var Preset::getVarControl (const Control& control) const
{
    // Only slot, name, page and colour are written; type, bounds and parameterId are left out.
    juce::var object (new juce::DynamicObject());
    Json::setElement (object, "slot", control.slot);
    Json::setElement (object, "name", control.name);
    Json::setElement (object, "pageNumber", control.pageNumber);
    Json::setElement (object, "color", control.colour);
    return object;
}

juce::String Preset::exportJson() const
{
    juce::Array<juce::var> list;

    for (const auto& control : controls)
        if (control.isUsed)
            list.add (getVarControl (control));

    // Passing false gives multi-line output.
    return juce::JSON::toString (juce::var (list), false, 15);
}

juce::String Preset::exportControlJson (int pageNumber, int slot)
{
    // When no control sits at that place, the shared empty record is exported, giving zeros and
    // empty strings.
    return juce::JSON::toString (getVarControl (getControl (pageNumber, slot)), false, 15);
}
} // namespace Model
