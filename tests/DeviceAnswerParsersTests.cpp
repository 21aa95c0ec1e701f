/*
 * Checks the three Device methods that read a JSON answer into the device's ValueTree. Each case
 * starts from a node that already holds earlier values, applies one answer, and compares every
 * property by name, kind and value, along with the lines written to stderr. A well-formed answer
 * stores its fields with the JSON's own types. An answer missing a required key removes the
 * properties that method owns and traces the answer after an error prefix. Text that does not
 * parse leaves the node as it was and traces likewise. A second test reads the stored values back
 * through the getters.
 */
#include "model/Model.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

namespace
{
// What a property holds, with its kind, so that a number stored as text (or the
// other way round) shows up as a difference.
juce::String describe (const juce::var& value)
{
    if (value.isVoid())
        return "void";
    if (value.isBool())
        return "bool " + value.toString();
    // Both integer widths print as "int", so the same number stored as 32-bit or 64-bit compares
    // equal, while 42 and 42.5 do not.
    if (value.isInt() || value.isInt64())
        return "int " + value.toString();
    if (value.isDouble())
        return "double " + value.toString();
    // Quoting keeps the text "55" (text "55" in quotes) apart from the number 55 (int 55), and an
    // empty text apart from void.
    if (value.isString())
        return "text " + value.toString().quoted();
    return "other " + value.toString();
}

// One "name = kind value" line per property. Child nodes are not compared.
juce::String describe (const juce::ValueTree& node)
{
    juce::StringArray lines;

    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        lines.add (name.toString() + " = " + describe (node[name]));
    }

    // Sorting makes the comparison independent of the order in which properties were set or
    // removed. The false argument keeps the sort case-sensitive.
    lines.sort (false);
    return lines.joinIntoString ("\n");
}

// A node that holds an earlier answer of every kind, and a status.
juce::ValueTree makeFilledDeviceNode()
{
    // Every property a parser may touch holds an old value, so each case shows whether the answer
    // overwrote it, removed it or left it alone.
    juce::ValueTree node (ID::DEVICE);
    node.setProperty (ID::modelId, "Quorvel One", nullptr);
    node.setProperty (ID::serialNumber, "OLD-SERIAL", nullptr);
    node.setProperty (ID::firmwareVersion, "0.9.0", nullptr);
    node.setProperty (ID::hardwareRevision, "A", nullptr);
    node.setProperty (ID::ramAvailable, 10, nullptr);
    node.setProperty (ID::currentPresetName, "Old preset", nullptr);
    // No case lists connectionStatus among its changes, so every case also checks that the parsers
    // leave the status untouched.
    node.setProperty (ID::connectionStatus, 2, nullptr);
    return node;
}

using Update = void (Device::*) (const juce::String&);
} // namespace

TEST (DeviceAnswerParsers, StoreRemoveOrKeepPropertiesAndTraceTheAnswer)
{
    struct Change
    {
        juce::Identifier property;
        // An empty optional means the property must be absent. A void var, as for hardwareRevision
        // in the second case, means it must be present with a void value, which describe prints as
        // "void".
        std::optional<juce::var> value; // empty: removed
    };

    struct Case
    {
        const char* label;
        Update update;
        juce::String answer;
        // When set, stderr must hold exactly one line: this prefix followed by the raw answer. A
        // null pointer means no line at all.
        const char* tracePrefix; // nullptr: no trace
        std::vector<Change> changes;
    };

    const auto deviceInfo = &Device::updateDeviceInfoFromResponse;
    const auto memoryInfo = &Device::updateMemoryInfoFromResponse;
    const auto presetName = &Device::updateCurrentPresetNameFromResponse;
    // A device-info answer missing a required key removes all four identity properties, modelId
    // included, although no answer here ever supplies modelId.
    const auto deviceInfoGone = std::vector<Change>{ { ID::modelId, {} },
                                                     { ID::serialNumber, {} },
                                                     { ID::firmwareVersion, {} },
                                                     { ID::hardwareRevision, {} } };

    // The cases show the rules. Unknown keys such as "other" are ignored. An empty text counts as
    // missing fields, not as a parse failure. A name found only inside "pages" does not count. An
    // array such as [1, 2] parses but lacks the name key.
    const Case cases[] = {
        { "complete device info, values kept as the JSON gave them",
          deviceInfo,
          R"({"serial": "QO-1234", "versionText": "2.1.0", "hwRevision": 3, "other": true})",
          nullptr,
          { { ID::serialNumber, "QO-1234" }, { ID::firmwareVersion, "2.1.0" }, { ID::hardwareRevision, 3 } } },
        { "numeric serial and no hardware revision",
          deviceInfo,
          R"({"serial": 12345, "versionText": "2.0"})",
          nullptr,
          { { ID::serialNumber, 12345 }, { ID::firmwareVersion, "2.0" }, { ID::hardwareRevision, juce::var() } } },
        { "device info without its serial",
          deviceInfo,
          R"({"versionText": "2.0"})",
          "ERROR: device info response did not include all expected fields: ",
          deviceInfoGone },
        { "device info that is an empty text",
          deviceInfo,
          "",
          "ERROR: device info response did not include all expected fields: ",
          deviceInfoGone },
        { "device info that is not JSON", deviceInfo, "hello", "ERROR: failed to parse device info response: ", {} },
        { "device info cut short",
          deviceInfo,
          R"({"serial": "QO-1)",
          "ERROR: failed to parse device info response: ",
          {} },
        { "memory info with a fraction",
          memoryInfo,
          R"({"freePercentage": 42.5})",
          nullptr,
          { { ID::ramAvailable, 42.5 } } },
        { "memory info as text", memoryInfo, R"({"freePercentage": "55"})", nullptr, { { ID::ramAvailable, "55" } } },
        { "memory info without the figure",
          memoryInfo,
          R"({"free": 42})",
          "ERROR: memory info response did not include all expected fields: ",
          { { ID::ramAvailable, {} } } },
        { "memory info that is a plain word", memoryInfo, "busy", "ERROR: failed to parse memory info response: ", {} },
        { "preset with a top-level name",
          presetName,
          R"({"name": "Live Set", "pages": [{"name": "Page 1"}]})",
          nullptr,
          { { ID::currentPresetName, "Live Set" } } },
        { "preset whose name is only inside its pages",
          presetName,
          R"({"pages": [{"name": "Page 1"}]})",
          "ERROR: preset info response did not include all expected fields: ",
          { { ID::currentPresetName, {} } } },
        { "preset that is an array of two numbers",
          presetName,
          "[1, 2]",
          "ERROR: preset info response did not include all expected fields: ",
          { { ID::currentPresetName, {} } } },
        { "preset that is not JSON", presetName, "name=Live", "ERROR: failed to parse preset info response: ", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A fresh Device per case, so removals in one case cannot carry into the next.
        Device device (makeFilledDeviceNode());

        // The expected node starts from the same filled state and applies only the case's changes.
        // A case with no changes therefore expects the node untouched.
        auto expected = makeFilledDeviceNode();
        for (const auto& change : c.changes)
        {
            if (change.value.has_value())
                expected.setProperty (change.property, *change.value, nullptr);
            else
                expected.removeProperty (change.property, nullptr);
        }

        // The capture starts just before the call, so only the parser's own output is compared.
        StderrCapture capture;
        (device.*c.update) (c.answer);

        // Comparing the described strings makes a failure print both property lists, with their
        // kinds, side by side.
        EXPECT_EQ (describe (device.state), describe (expected));

        // The answer is appended verbatim, so the empty-text case expects the prefix alone.
        const auto expectedTrace = c.tracePrefix != nullptr
            ? juce::StringArray (juce::String (c.tracePrefix) + c.answer)
            : juce::StringArray();
        EXPECT_EQ (capture.lines(), expectedTrace);
    }
}

// Starts from an empty node, so every value read back comes from the three parsers, apart from the
// model id, which no answer sets.
TEST (DeviceAnswerParsers, GettersReadWhatTheParsersStored)
{
    Device device (juce::ValueTree (ID::DEVICE));

    device.updateDeviceInfoFromResponse (R"({"serial": 12345, "versionText": "2.0"})");
    device.updateMemoryInfoFromResponse (R"({"freePercentage": 42.5})");
    device.updateCurrentPresetNameFromResponse (R"({"name": "Live Set"})");

    EXPECT_EQ (device.getModelId(), juce::String ("Quorvel One"));
    // The serial was stored as the number 12345 and is read back as text.
    EXPECT_EQ (device.getSerialNumber(), juce::String ("12345"));
    EXPECT_EQ (device.getFirmwareVersion(), juce::String ("2.0"));
    EXPECT_EQ (device.getHardwareRevision(), juce::String());
    // 42.5 was stored as a double and is read back as 42.
    EXPECT_EQ (device.getRamAvailable(), 42);
    EXPECT_EQ (device.getCurrentPresetName(), juce::String ("Live Set"));
}
