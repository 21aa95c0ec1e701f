#include "SnapshotModel.h"

#include "Json.h"

#include <limits>

namespace Model
{
namespace
{
// juce::var's own int conversion, except that a fractional number beyond the
// range of int is held at the nearest end instead of being cast out of range.
int readInt (const juce::var& value)
{
    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        if (std::isnan (number))
            return 0;

        return static_cast<int> (juce::jlimit (static_cast<double> (std::numeric_limits<int>::min()),
                                               static_cast<double> (std::numeric_limits<int>::max()),
                                               number));
    }

    return static_cast<int> (value);
}

const juce::Identifier slotKey ("slot");
const juce::Identifier nameKey ("name");
const juce::Identifier bankNumberKey ("bankNumber");
const juce::Identifier colourKey ("color");
} // namespace

Snapshot::Snapshot() = default;

bool Snapshot::importJson (const juce::String& newJsonText)
{
    reset();
    return parse (newJsonText);
}

juce::Array<Snapshot::Record>& Snapshot::getAll() { return records; }

Snapshot::Record& Snapshot::get (int bankNumber, int slot)
{
    for (auto& record : records)
        if (record.slot == slot && record.bankNumber == bankNumber)
            return record;

    return emptyRecord;
}

bool Snapshot::contains (const Record& record) const
{
    for (const auto& own : records)
        if (&own == &record)
            return true;

    return false;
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

    return juce::JSON::toString (juce::var (list), false, 15);
}

void Snapshot::reset() { records.clear(); }

bool Snapshot::parse (const juce::String& newJsonText)
{
    juce::var parsed;

    if (juce::JSON::parse (newJsonText, parsed).failed())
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
            record.slot = readInt (element[slotKey]);
            record.name = element[nameKey].toString();
            record.bankNumber = readInt (element[bankNumberKey]);
            record.colour = element[colourKey].toString();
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
