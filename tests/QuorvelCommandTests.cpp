#include "device/QuorvelCommand.h"

#include <gtest/gtest.h>

using Type = QuorvelCommand::Type;
using Object = QuorvelCommand::Object;
using Event = QuorvelCommand::Event;

namespace
{
std::vector<int> bytesOf (const juce::Array<juce::uint8>& a) { return { a.begin(), a.end() }; }
} // namespace

TEST (QuorvelCommand, RequestsComposeToTheControllersBytes)
{
    struct Case
    {
        const char* request;
        juce::Array<juce::uint8> composed;
        std::vector<int> expected;
    };

    const Case cases[] = {
        { "device info",
          QuorvelCommand::composeMessage (Type::FileRequest, Object::QuorvelInfo),
          { 0x00, 0x21, 0x45, 0x02, 0x7F } },
        { "memory info",
          QuorvelCommand::composeMessage (Type::FileRequest, Object::MemoryInfo),
          { 0x00, 0x21, 0x45, 0x02, 0x7E } },
        { "preset",
          QuorvelCommand::composeMessage (Type::FileRequest, Object::FilePreset),
          { 0x00, 0x21, 0x45, 0x02, 0x01 } },
        { "snapshots",
          QuorvelCommand::composeMessage (Type::FileRequest, Object::SnapshotList),
          { 0x00, 0x21, 0x45, 0x02, 0x05 } },
        { "update mode",
          QuorvelCommand::composeMessage (Type::SystemCall, Object::QuorvelInfo),
          { 0x00, 0x21, 0x45, 0x7F, 0x7F } },
        { "preset upload",
          QuorvelCommand::composeMessage (Type::FileUpload, Object::FilePreset),
          { 0x00, 0x21, 0x45, 0x01, 0x01 } },
        { "bank switch",
          QuorvelCommand::composeMessage (Type::Event, Event::SnapshotBankSwitch, 3),
          { 0x00, 0x21, 0x45, 0x7E, 0x04, 0x03 } },
        { "snapshot update",
          QuorvelCommand::composeMessage (Type::Update, Object::SnapshotInfo, 11, 35),
          { 0x00, 0x21, 0x45, 0x04, 0x06, 0x0B, 0x23 } },
        { "snapshot removal",
          QuorvelCommand::composeMessage (Type::Remove, Object::SnapshotInfo, 0, 0),
          { 0x00, 0x21, 0x45, 0x05, 0x06, 0x00, 0x00 } },
        { "swap",
          QuorvelCommand::composeMessage (Type::Swap, Object::SnapshotInfo, 0, 5, 11, 35),
          { 0x00, 0x21, 0x45, 0x06, 0x06, 0x00, 0x05, 0x0B, 0x23 } },
        { "unknown command",
          QuorvelCommand::composeMessage (Type::Unknown, Object::FilePreset),
          { 0x00, 0x21, 0x45, 0x3F, 0x01 } },
        { "high argument bytes",
          QuorvelCommand::composeMessage (Type::Update, Object::SnapshotInfo, 0x80, 0xFF),
          { 0x00, 0x21, 0x45, 0x04, 0x06, 0x80, 0xFF } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        EXPECT_EQ (bytesOf (c.composed), c.expected);
    }
}

TEST (QuorvelCommand, ValuesOutsideTheVocabularyTranslateToTheirFallbacks)
{
    EXPECT_EQ (QuorvelCommand::translateTypeToUint8 (Type::Unknown), 0x3F);
    EXPECT_EQ (QuorvelCommand::translateTypeToUint8 (static_cast<Type> (9)), 0x3F);
    EXPECT_EQ (QuorvelCommand::translateObjectToUint8 (Object::Unknown), 0x3F);
    EXPECT_EQ (QuorvelCommand::translateObjectToUint8 (static_cast<Object> (0x40)), 0x3F);
    EXPECT_EQ (QuorvelCommand::translateObjectToUint8 (static_cast<Object> (-1)), 0x3F);
    EXPECT_EQ (QuorvelCommand::translateEventToUint8 (Event::Unknown), 0x7F);
    EXPECT_EQ (QuorvelCommand::translateEventToUint8 (static_cast<Event> (5)), 0x7F);

    for (int value : { 1, 2, 3, 4, 5, 6, 0x7E, 0x7F })
        EXPECT_EQ (QuorvelCommand::translateTypeToUint8 (static_cast<Type> (value)), value);

    for (int value : { 0, 1, 2, 3, 4, 5, 6, 0x7E, 0x7F })
        EXPECT_EQ (QuorvelCommand::translateObjectToUint8 (static_cast<Object> (value)), value);
}

TEST (QuorvelCommand, ByteComparisonMatchesExactlyTheEnumeratorsOwnValue)
{
    EXPECT_TRUE (juce::uint8{ 0x7E } == Type::Event);
    EXPECT_FALSE (juce::uint8{ 0x00 } == Type::Unknown); // Unknown composes as 0x3F
    EXPECT_TRUE (juce::uint8{ 0x3F } == Type::Unknown);
    EXPECT_TRUE (juce::uint8{ 0x00 } == Object::FilePresetLegacy);
    EXPECT_TRUE (juce::uint8{ 0x04 } == Event::SnapshotBankSwitch);
    EXPECT_FALSE (juce::uint8{ 0x05 } == Event::SnapshotBankSwitch);
}
