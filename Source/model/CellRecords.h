#pragma once

#include <juce_core/juce_core.h>

// What the preset and snapshot documents share: records placed on a cell, a
// slot of one page or bank. `group` names the record's page or bank member.
namespace Model::CellRecords
{
// What a move did: whether the group held a record on the source cell, and
// whether any record had to make way on the target cell.
struct MoveResult
{
    bool moved = false;
    bool displaced = false;
};

// The first record on that cell, or nullptr.
template <typename Record>
Record* find (juce::Array<Record>& records, int Record::*group, int groupNumber, int slot)
{
    for (auto& record : records)
        if (record.slot == slot && record.*group == groupNumber)
            return &record;

    return nullptr;
}

// Whether `record` is one of `records` itself; the pointer is only compared,
// so it may be one that has gone.
template <typename Record>
bool contains (const juce::Array<Record>& records, const Record* record)
{
    for (const auto& own : records)
        if (&own == record)
            return true;

    return false;
}

// Moves the first record on `fromSlot` to `toSlot`, and every record on
// `toSlot` (shown or not) to `fromSlot`, so that no cell ends up with two
// records. Both ends are found before either changes.
template <typename Record>
MoveResult move (juce::Array<Record>& records, int Record::*group, int groupNumber, int fromSlot, int toSlot)
{
    auto* source = find (records, group, groupNumber, fromSlot);

    if (source == nullptr)
        return {};

    MoveResult result;
    result.moved = true;

    if (fromSlot == toSlot)
        return result;

    for (auto& record : records)
    {
        if (&record != source && record.*group == groupNumber && record.slot == toSlot)
        {
            record.slot = fromSlot;
            result.displaced = true;
        }
    }

    source->slot = toSlot;
    return result;
}
} // namespace Model::CellRecords
