// The snapshot document: any text as the controller's snapshot list is
// imported and looked up record by record; the one-record JSON that a save
// sends to the controller is pure ASCII and reads back as the record it was
// made from, and the whole list exported reads back as the used records.

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/JsonText.h"
#include "model/Json.h"
#include "model/SnapshotModel.h"

#include <set>
#include <utility>

namespace
{
// The framework's reader makes -2147483648 a 64-bit number: it reads the digits, then the sign.
bool isWholeNumber (const juce::var& value, int expected)
{
    return (value.isInt() || value.isInt64()) && (juce::int64) value == expected;
}

using Record = Model::Snapshot::Record;

bool isAscii (const juce::String& text)
{
    // getAndAdvance() stops at the end even after a broken UTF-8 sequence.
    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();

        if (c == 0)
            return true;

        if (c > 0x7F)
            return false;
    }
}

void checkExportedRecord (const juce::var& exported, const Record& record)
{
    FUZZ_CHECK (exported.isObject());
    FUZZ_CHECK (isWholeNumber (exported["slot"], record.slot));
    FUZZ_CHECK (isWholeNumber (exported["bankNumber"], record.bankNumber));
    FUZZ_CHECK (JsonText::sameUtf16Units (exported["name"].toString(), record.name));
    FUZZ_CHECK (JsonText::sameUtf16Units (exported["color"].toString(), record.colour));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    Model::Snapshot snapshots;
    const auto imported = snapshots.importJson (text);

    juce::var list;
    FUZZ_CHECK (Json::parse (text, list).wasOk() == imported);
    FUZZ_CHECK (snapshots.getAll().size() == (imported ? Json::size (list) : 0));

    // A lookup finds the first record of a bank and slot: the checks of the
    // others on the same place would repeat those of the first.
    std::set<std::pair<int, int>> placesChecked;

    for (const auto& record : snapshots.getAll())
    {
        FUZZ_CHECK (record.isUsed);

        if (! placesChecked.insert ({ record.bankNumber, record.slot }).second)
            continue;

        auto& found = snapshots.get (record.bankNumber, record.slot);
        FUZZ_CHECK (snapshots.contains (found));

        const auto json = snapshots.exportRecordJson (record.bankNumber, record.slot);
        FUZZ_CHECK (isAscii (json));

        juce::var exported;
        FUZZ_CHECK (juce::JSON::parse (json, exported).wasOk());
        checkExportedRecord (exported, found);

        // The same text read as a list of one gives the same record.
        Model::Snapshot reread;
        FUZZ_CHECK (reread.importJson ("[" + json + "]"));
        FUZZ_CHECK (reread.getAll().size() == 1);
        const auto& again = reread.getAll().getReference (0);
        FUZZ_CHECK (again.slot == found.slot && again.bankNumber == found.bankNumber);
        FUZZ_CHECK (JsonText::sameUtf16Units (again.name, found.name));
        FUZZ_CHECK (JsonText::sameUtf16Units (again.colour, found.colour));
    }

    // The lookups of a missing record share the empty one.
    FUZZ_CHECK (! snapshots.contains (snapshots.get (std::numeric_limits<int>::min(), -1))
                || snapshots.getAll().size() > 0);

    Model::Snapshot whole;
    FUZZ_CHECK (whole.importJson (snapshots.exportJson()));
    FUZZ_CHECK (whole.getAll().size() == snapshots.getAll().size());

    for (int i = 0; i < whole.getAll().size(); ++i)
    {
        const auto& a = whole.getAll().getReference (i);
        const auto& b = snapshots.getAll().getReference (i);
        FUZZ_CHECK (a.slot == b.slot && a.bankNumber == b.bankNumber);
        FUZZ_CHECK (JsonText::sameUtf16Units (a.name, b.name) && JsonText::sameUtf16Units (a.colour, b.colour));
    }

    return 0;
}
