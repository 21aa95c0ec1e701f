/*
 * Tests the snapshot list model, whose records each hold a slot, a bank number, a name, a colour
 * and an isUsed flag. importJson replaces the whole list from a JSON array and keeps every element
 * in order. get looks a record up by bank then slot and hands back either a reference into the
 * list or one shared empty record, and contains tells list records apart by address.
 * exportRecordJson and exportJson write exact CRLF, space-indented text, and move renumbers
 * records within one bank. Fixtures are loaded by name, and stderr is captured to see parse
 * failures.
 */
#include "model/SnapshotModel.h"
#include "support/Fixtures.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
struct Expected
{
    int slot;
    int bankNumber;
    const char* name;
    const char* colour;
};

// The name goes through fromUTF8 so non-ASCII fixture names compare as text, not as raw bytes.
void expectRecord (const Model::Snapshot::Record& record, const Expected& expected)
{
    EXPECT_EQ (record.slot, expected.slot);
    EXPECT_EQ (record.bankNumber, expected.bankNumber);
    EXPECT_EQ (record.name, juce::String::fromUTF8 (expected.name));
    EXPECT_EQ (record.colour, juce::String (expected.colour));
}
} // namespace

TEST (SnapshotDocument, ReadsEveryElementAsSentInListOrder)
{
    Model::Snapshot document;
    ASSERT_TRUE (document.importJson (loadFixture ("snapshots_as_sent.json")));

    // Duplicates, out-of-range places, missing keys, odd kinds and elements that
    // are not objects all stay in the list, as used records.
    const Expected expected[] = { { 4, 2, "Pad A", "529DEC" },
                                  { 4, 2, "Pad B", "F45C51" },
                                  { 40, 12, "Far slot", "FFFFFF" },
                                  { 0, 0, "No place", "" },
                                  { 5, 3, "17", "1" },
                                  { 0, 0, "", "" },
                                  { 0, 0, "", "" },
                                  { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), "", "" },
                                  { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), "", "" } };

    auto& records = document.getAll();
    // The count must match exactly, so no element may be skipped or merged during import.
    ASSERT_EQ (records.size(), (int) std::size (expected));

    for (int i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE (i);
        expectRecord (records.getReference (i), expected[i]);
        EXPECT_TRUE (records.getReference (i).isUsed);
    }
}

TEST (SnapshotDocument, LookupFindsTheFirstRecordUsedOrNotAndElseTheEmptyRecord)
{
    Model::Snapshot document;
    ASSERT_TRUE (document.importJson (loadFixture ("snapshots_as_sent.json")));

    // Arguments are bank then slot, so (2, 4) finds the record with slot 4 in bank 2. Of the two
    // records there, the one first in the list wins, and the address check shows a reference into
    // the list, not a copy.
    auto& first = document.get (2, 4);
    EXPECT_EQ (&first, &document.getAll().getReference (0));
    EXPECT_EQ (first.name, "Pad A");

    // Clearing isUsed does not hide a record from lookup.
    first.isUsed = false;
    EXPECT_EQ (&document.get (2, 4), &first);
    EXPECT_EQ (document.get (12, 40).name, "Far slot");

    // Arguments swapped, or a place nobody holds: the empty record, the same one
    // every time.
    auto& miss = document.get (4, 2);
    // Two different misses give the same address, so there is a single empty record per document.
    EXPECT_EQ (&document.get (11, 35), &miss);
    expectRecord (miss, { 0, 0, "", "" });
    EXPECT_FALSE (miss.isUsed);
    // contains goes by identity, so the empty record is never one of the list's own.
    EXPECT_FALSE (document.contains (miss));
}

TEST (SnapshotDocument, ImportsThatLeaveAnEmptyList)
{
    struct Case
    {
        const char* text;
        bool read;
    };
    // Empty or blank text, an empty array and any object, even one shaped like a record, read as
    // success with no records. Malformed JSON, a bare number and a bare string fail and print
    // "Snapshot::parse: failed" to stderr.
    const Case cases[] = { { "[]", true },
                           { "{}", true },
                           { "{ \"slot\": 1, \"bankNumber\": 1 }", true },
                           { "", true },
                           { " \r\n\t", true },
                           { "not JSON", false },
                           { "[ { \"slot\": 1 }", false },
                           { "[ { \"slot\": } ]", false },
                           { "5", false },
                           { "\"text\"", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Model::Snapshot document;
        // The list is filled first so each case proves an import clears earlier records, whether
        // it succeeds or fails.
        ASSERT_TRUE (document.importJson (loadFixture ("snapshots_two_banks.json")));
        ASSERT_FALSE (document.getAll().isEmpty());

        StderrCapture capture;
        EXPECT_EQ (document.importJson (c.text), c.read);
        EXPECT_TRUE (document.getAll().isEmpty());
        EXPECT_EQ (capture.lines().contains ("Snapshot::parse: failed"), ! c.read);
        // Once the list is empty every lookup falls to the empty record.
        EXPECT_EQ (document.get (0, 0).name, "");
    }
}

TEST (SnapshotDocument, RecordExportIsExactText)
{
    struct Case
    {
        const char* label;
        int bankNumber;
        int slot;
        juce::String name;
        juce::String colour;
        const char* expected;
    };
    const Case cases[] = {
        { "plain",
          2,
          4,
          "Pad A",
          "529DEC",
          "{\r\n  \"slot\": 4,\r\n  \"name\": \"Pad A\",\r\n  \"bankNumber\": 2,\r\n  \"color\": \"529DEC\"\r\n}" },
        { "empty texts, negative numbers",
          -1,
          -36,
          "",
          "",
          "{\r\n  \"slot\": -36,\r\n  \"name\": \"\",\r\n  \"bankNumber\": -1,\r\n  \"color\": \"\"\r\n}" },
        { "quote and backslash",
          0,
          0,
          "say \"hi\" \\ bye",
          "FFFFFF",
          "{\r\n  \"slot\": 0,\r\n  \"name\": \"say \\\"hi\\\" \\\\ bye\",\r\n  \"bankNumber\": 0,\r\n"
          "  \"color\": \"FFFFFF\"\r\n}" },
        { "control characters",
          11,
          35,
          juce::String ("a\a\b\f\t\r\nz") + juce::String::charToString (0x1f) + juce::String::charToString (0x7f),
          "F45C51",
          "{\r\n  \"slot\": 35,\r\n  \"name\": \"a\\a\\b\\f\\t\\r\\nz\\u001f\\u007f\",\r\n  \"bankNumber\": 11,\r\n"
          "  \"color\": \"F45C51\"\r\n}" },
        { "non-ASCII",
          1,
          2,
          juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9"),
          "C44795",
          "{\r\n  \"slot\": 2,\r\n  \"name\": \"Caf\\u00e9 \\u20ac \\ud83c\\udfb9\",\r\n  \"bankNumber\": 1,\r\n"
          "  \"color\": \"C44795\"\r\n}" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Model::Snapshot document;
        // A placeholder record is imported and then overwritten, which puts values such as
        // negative numbers into the list; export then looks it up under the new bank and slot.
        ASSERT_TRUE (document.importJson ("[ { \"slot\": 9, \"bankNumber\": 9 } ]"));
        auto& record = document.getAll().getReference (0);
        record.slot = c.slot;
        record.bankNumber = c.bankNumber;
        record.name = c.name;
        record.colour = c.colour;
        record.isUsed = false; // a removed record is still written

        const auto text = document.exportRecordJson (c.bankNumber, c.slot);
        // The text is compared as raw UTF-8 bytes so any difference in escaping or line ends
        // shows.
        EXPECT_EQ (std::string (text.toRawUTF8()), std::string (c.expected));
    }
}

TEST (SnapshotDocument, RecordExportWritesTheFirstOfTwoOnOnePlaceAndTheEmptyRecordOnAMiss)
{
    Model::Snapshot document;
    ASSERT_TRUE (document.importJson (loadFixture ("snapshots_as_sent.json")));

    // Both "Pad" records sit at bank 2, slot 4; only the first is written.
    EXPECT_TRUE (document.exportRecordJson (2, 4).contains ("\"Pad A\""));
    // A miss writes the empty record: zeros and empty strings.
    EXPECT_EQ (document.exportRecordJson (7, 7),
               "{\r\n  \"slot\": 0,\r\n  \"name\": \"\",\r\n  \"bankNumber\": 0,\r\n  \"color\": \"\"\r\n}");
}

TEST (SnapshotDocument, ListExportHoldsOnlyUsedRecords)
{
    Model::Snapshot document;
    // An empty list is written as "[]" with no line breaks.
    EXPECT_EQ (document.exportJson(), "[]");

    ASSERT_TRUE (document.importJson ("[ { \"slot\": 1, \"name\": \"A\", \"bankNumber\": 0, \"color\": \"FFFFFF\" },"
                                      "  { \"slot\": 2, \"name\": \"B\", \"bankNumber\": 0, \"color\": \"F45C51\" },"
                                      "  { \"slot\": 3, \"name\": \"C\", \"bankNumber\": 1, \"color\": \"\" } ]"));
    // get (0, 2) is record B; marking it unused leaves it out of the list export.
    document.get (0, 2).isUsed = false;

    // Inside the list each record is indented one level more: keys at four spaces and braces at
    // two, with a comma after every record's closing brace but the last.
    EXPECT_EQ (
        document.exportJson(),
        "[\r\n"
        "  {\r\n    \"slot\": 1,\r\n    \"name\": \"A\",\r\n    \"bankNumber\": 0,\r\n    \"color\": \"FFFFFF\"\r\n  "
        "},\r\n"
        "  {\r\n    \"slot\": 3,\r\n    \"name\": \"C\",\r\n    \"bankNumber\": 1,\r\n    \"color\": \"\"\r\n  }\r\n"
        "]");

    for (auto& record : document.getAll())
        record.isUsed = false;

    // With no used record left, the export falls back to the same "[]" as an empty list.
    EXPECT_EQ (document.exportJson(), "[]");
}

TEST (SnapshotDocument, KnowsItsOwnRecordsFromTheEmptyRecord)
{
    Model::Snapshot document;
    ASSERT_TRUE (document.importJson (loadFixture ("snapshots_two_banks.json")));

    EXPECT_TRUE (document.contains (document.get (1, 3)));
    EXPECT_FALSE (document.contains (document.get (5, 5)));

    // A copy has equal fields but another address, so contains rejects it.
    Model::Snapshot::Record copy = document.get (1, 3);
    EXPECT_FALSE (document.contains (copy));

    ASSERT_FALSE (document.importJson ("broken"));
    // The failed import emptied the list, so (1, 3) now resolves to the empty record.
    EXPECT_FALSE (document.contains (document.get (1, 3)));
}

TEST (SnapshotDocument, AMoveSwapsEveryRecordOnTheTargetWithTheFirstOnTheSource)
{
    struct Case
    {
        const char* label;
        const char* json;
        int from;
        int to;
        bool moved;
        bool displaced;
        // Slots of the list's records after the move, in list order.
        std::vector<int> slotsAfter;
    };
    // move (bank, from, to) renames only records in that bank: the first record on from goes to
    // to, and every record already on to goes to from. Tracing "onto two records", slots 3, 7, 3
    // become 7, 3, 7; "from a place that two records share" turns 7, 7, 3 into 3, 7, 7, since only
    // the first 7 moves. displaced tells whether anything was on the target; moved is false when
    // from holds nothing in that bank.
    const Case cases[] = {
        { "onto an empty place",
          R"([ { "slot": 7, "bankNumber": 0 }, { "slot": 3, "bankNumber": 0 } ])",
          7,
          9,
          true,
          false,
          { 9, 3 } },
        { "onto a record",
          R"([ { "slot": 7, "bankNumber": 0 }, { "slot": 3, "bankNumber": 0 } ])",
          7,
          3,
          true,
          true,
          { 3, 7 } },
        { "onto a record earlier in the list",
          R"([ { "slot": 3, "bankNumber": 0 }, { "slot": 7, "bankNumber": 0 } ])",
          7,
          3,
          true,
          true,
          { 7, 3 } },
        { "onto two records",
          R"([ { "slot": 3, "bankNumber": 0 }, { "slot": 7, "bankNumber": 0 }, { "slot": 3, "bankNumber": 0 } ])",
          7,
          3,
          true,
          true,
          { 7, 3, 7 } },
        { "from a place that two records share",
          R"([ { "slot": 7, "bankNumber": 0 }, { "slot": 7, "bankNumber": 0 }, { "slot": 3, "bankNumber": 0 } ])",
          7,
          3,
          true,
          true,
          { 3, 7, 7 } },
        { "onto a place that only another bank uses",
          R"([ { "slot": 7, "bankNumber": 0 }, { "slot": 3, "bankNumber": 1 } ])",
          7,
          3,
          true,
          false,
          { 3, 3 } },
        { "from an empty place",
          R"([ { "slot": 7, "bankNumber": 1 }, { "slot": 3, "bankNumber": 0 } ])",
          7,
          3,
          false,
          false,
          { 7, 3 } },
        { "onto its own place",
          R"([ { "slot": 7, "bankNumber": 0 }, { "slot": 7, "bankNumber": 0 } ])",
          7,
          7,
          true,
          false,
          { 7, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Model::Snapshot document;
        ASSERT_TRUE (document.importJson (c.json));
        juce::Array<int> banksBefore;

        // Banks are recorded to prove a move never changes a record's bank.
        for (const auto& record : document.getAll())
            banksBefore.add (record.bankNumber);

        // The last record is a removed one: a move takes it along all the same.
        document.getAll().getReference (document.getAll().size() - 1).isUsed = false;

        // Every case moves in bank 0, so records in bank 1 are only bystanders.
        const auto result = document.move (0, c.from, c.to);

        EXPECT_EQ (result.moved, c.moved);
        EXPECT_EQ (result.displaced, c.displaced);
        const auto& records = document.getAll();
        ASSERT_EQ (records.size(), (int) c.slotsAfter.size());

        for (int i = 0; i < records.size(); ++i)
        {
            EXPECT_EQ (records[i].slot, c.slotsAfter[(size_t) i]) << "record " << i;
            EXPECT_EQ (records[i].bankNumber, banksBefore[i]) << "record " << i;
        }
    }

    Model::Snapshot empty;
    // An empty document reports no move, and afterwards no record has appeared at the target.
    EXPECT_FALSE (empty.move (0, 0, 1).moved);
    EXPECT_EQ (empty.exportRecordJson (0, 1), Model::Snapshot().exportRecordJson (0, 1));
}
