/*
 * Holds the snapshot list parsed from the controller's JSON and writes it back out. importJson
 * empties the list and refills it from a top-level array. get, contains and move work on that list
 * through the shared cell-record helpers. The exports write the same four fields the parser reads,
 * so an exported record parses back the same.
 */
#include "SnapshotModel.h"

#include "Json.h"

namespace Model
{
Snapshot::Snapshot() = default;

bool Snapshot::importJson (const juce::String& newJsonText)
{
    reset();
    return parse (newJsonText);
}

juce::Array<Snapshot::Record>& Snapshot::getAll() { return records; }

Snapshot::Record& Snapshot::get (int bankNumber, int slot)
{
    // A miss returns the member emptyRecord rather than a new record, so its address is the one
    // that contains rejects.
    auto* record = CellRecords::find (records, &Record::bankNumber, bankNumber, slot);
    return record != nullptr ? *record : emptyRecord;
}

bool Snapshot::contains (const Record* record) const { return CellRecords::contains (records, record); }

Snapshot::MoveResult Snapshot::move (int bankNumber, int fromSlot, int toSlot)
{
    return CellRecords::move (records, &Record::bankNumber, bankNumber, fromSlot, toSlot);
}

juce::String Snapshot::exportRecordJson (int bankNumber, int slot)
{
    return juce::JSON::toString (getVarRecord (get (bankNumber, slot)), false, 15);
}

juce::String Snapshot::exportJson() const
{
    juce::Array<juce::var> list;

    for (const auto& record : records)
        if (record.isUsed)
            list.add (getVarRecord (record));

    // Records whose isUsed flag has been cleared are left out.
    return juce::JSON::toString (juce::var (list), false, 15);
}

void Snapshot::reset() { records.clear(); }

bool Snapshot::parse (const juce::String& newJsonText)
{
    juce::var parsed;

    if (Json::parse (newJsonText, parsed).failed())
    {
        juce::Logger::outputDebugString ("Snapshot::parse: failed");
        return false;
    }

    // An object, or no value at all (an empty or blank text), is an empty list.
    if (const auto* elements = parsed.getArray())
    {
        for (const auto& element : *elements)
        {
            Record record;
            // Bank and slot are stored as sent, with no shift from 1-based numbering of the kind
            // the preset controls get.
            record.slot = Json::intProperty (element, "slot");
            record.name = Json::textProperty (element, "name");
            record.bankNumber = Json::intProperty (element, "bankNumber");
            record.colour = Json::textProperty (element, "color");
            record.isUsed = true;
            records.add (record);
        }
    }

    return true;
}

juce::var Snapshot::getVarRecord (const Record& record) const
{
    juce::var object (new juce::DynamicObject());
    Json::setElement (object, "slot", record.slot);
    Json::setElement (object, "name", record.name);
    Json::setElement (object, "bankNumber", record.bankNumber);
    Json::setElement (object, "color", record.colour);
    return object;
}
} // namespace Model
