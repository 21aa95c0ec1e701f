#pragma once

#include "model/CellRecords.h"

#include <juce_core/juce_core.h>

namespace Model
{
// The controller's snapshot list as last received: one record per snapshot,
// addressed by bank number and slot exactly as the controller sent them. The
// views hold the document by reference and change its records in place; it
// sends no notifications, so whoever changes it refreshes the views it knows.
class Snapshot
{
public:
    struct Record
    {
        int slot = 0;
        int bankNumber = 0;
        juce::String colour; // six hexadecimal digits without "#", may be empty
        juce::String name;
        bool isUsed = false;
    };

    using MoveResult = CellRecords::MoveResult;

    Snapshot();

    // Replaces the whole list by the one in the text; false (and an empty list)
    // when the text is not JSON.
    bool importJson (const juce::String& newJsonText);

    juce::Array<Record>& getAll();

    // The first record of that bank and slot, used or not; the shared empty
    // record when none matches. The reference stays valid until the next import.
    Record& get (int bankNumber, int slot);

    // Whether `record` points at one of the list's own records: false for the
    // empty record that a failed lookup returns, and for a record of a list since
    // replaced. The pointer is only compared, never followed.
    bool contains (const Record* record) const;
    bool contains (const Record& record) const { return contains (&record); }

    // Puts the record that get (bankNumber, fromSlot) finds on `toSlot`, and
    // every other record of that bank on `toSlot` (used or not) on `fromSlot`,
    // so that no two records share a place. Changes nothing when the bank has
    // no record on `fromSlot`.
    MoveResult move (int bankNumber, int fromSlot, int toSlot);

    // The record that get() returns, as the JSON text the controller takes when
    // a snapshot is saved.
    juce::String exportRecordJson (int bankNumber, int slot);

    // Every used record, as a JSON array.
    juce::String exportJson() const;

private:
    void reset();
    bool parse (const juce::String& newJsonText);
    juce::var getVarRecord (const Record& record) const;

    juce::Array<Record> records;
    Record emptyRecord;

    JUCE_LEAK_DETECTOR (Snapshot)
};
} // namespace Model
