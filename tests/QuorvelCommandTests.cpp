/*
 * Pins down the byte vocabulary of QuorvelCommand. It checks how Type, Object and Event
 * enumerators become single bytes, how composeMessage lays out outgoing frames, and how
 * recogniseSysEx and recognise sort incoming frames into a Kind with text and a bank number.
 * Composed frames hold the header 00 21 45, a type byte, an object or event byte and any argument
 * bytes, with no F0 or F7. Incoming cases come wrapped in F0 and usually F7, and cover short, cut
 * and foreign frames as well as each listed kind. Results are compared as hex text and kind names
 * so that failures print readably.
 */
#include "device/QuorvelCommand.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Type = QuorvelCommand::Type;
using Object = QuorvelCommand::Object;
using Event = QuorvelCommand::Event;
using Kind = QuorvelCommand::Kind;
using Bytes = std::vector<juce::uint8>;

// Copies a juce::Array into a std::vector so that composed and expected bytes share one type.
Bytes toBytes (const juce::Array<juce::uint8>& array) { return Bytes (array.begin(), array.end()); }

// Formats bytes as hex pairs separated by spaces, so a failed comparison shows both frames byte by
// byte.
juce::String hex (const Bytes& bytes) { return juce::String::toHexString (bytes.data(), (int) bytes.size(), 1); }

// Names each Kind so that EXPECT_STREQ prints a readable name on failure. Any value the switch
// does not list gives "?".
const char* kindName (Kind kind)
{
    switch (kind)
    {
        case Kind::Dropped: return "Dropped";
        case Kind::Unknown: return "Unknown";
        case Kind::Preset: return "Preset";
        case Kind::SnapshotList: return "SnapshotList";
        case Kind::MemoryInfo: return "MemoryInfo";
        case Kind::DeviceInfo: return "DeviceInfo";
        case Kind::Ack: return "Ack";
        case Kind::Nack: return "Nack";
        case Kind::PresetChange: return "PresetChange";
        case Kind::SnapshotChange: return "SnapshotChange";
        case Kind::SnapshotBankChange: return "SnapshotBankChange";
        case Kind::SystemCall: return "SystemCall";
    }

    return "?";
}
} // namespace

TEST (QuorvelCommandVocabulary, TranslatesListedValuesToThemselvesAndAnythingElseToItsUnknownByte)
{
    struct TypeCase
    {
        Type type;
        juce::uint8 byte;
    };
    // Listed Type values map to their own byte. Unknown and any unlisted value, such as 7, 0x3F or
    // -1 cast to Type, map to 0x3F.
    const TypeCase types[] = { { Type::FileUpload, 0x01 },
                               { Type::FileRequest, 0x02 },
                               { Type::MidiLearnSwitch, 0x03 },
                               { Type::Update, 0x04 },
                               { Type::Remove, 0x05 },
                               { Type::Swap, 0x06 },
                               { Type::Event, 0x7E },
                               { Type::SystemCall, 0x7F },
                               { Type::Unknown, 0x3F },
                               { static_cast<Type> (7), 0x3F },
                               { static_cast<Type> (0x3F), 0x3F },
                               { static_cast<Type> (-1), 0x3F } };

    for (const auto& c : types)
    {
        SCOPED_TRACE ("type " + juce::String (static_cast<int> (c.type)));
        EXPECT_EQ (QuorvelCommand::translateTypeToUint8 (c.type), c.byte);
    }

    struct ObjectCase
    {
        int value;
        juce::uint8 byte;
    };
    // Objects 0 to 6, 0x7E and 0x7F pass through unchanged. Everything else becomes 0x3F,
    // including 0x7D just below that top pair, 0x80 above the seven-bit range, and -1.
    const ObjectCase objects[] = { { 0, 0x00 },    { 1, 0x01 },    { 2, 0x02 },    { 3, 0x03 },    { 4, 0x04 },
                                   { 5, 0x05 },    { 6, 0x06 },    { 0x7E, 0x7E }, { 0x7F, 0x7F }, { 7, 0x3F },
                                   { 0x3F, 0x3F }, { 0x7D, 0x3F }, { 0x80, 0x3F }, { -1, 0x3F } };

    for (const auto& c : objects)
    {
        SCOPED_TRACE ("object " + juce::String (c.value));
        EXPECT_EQ (QuorvelCommand::translateObjectToUint8 (static_cast<Object> (c.value)), c.byte);
    }

    struct EventCase
    {
        int value;
        juce::uint8 byte;
    };
    // Events fall back differently: 0 to 4 pass through, but anything else, including -1, falls to
    // 0x7F rather than 0x3F, and 0x7F itself also gives 0x7F.
    const EventCase events[] = { { 0, 0x00 }, { 1, 0x01 }, { 2, 0x02 },    { 3, 0x03 },
                                 { 4, 0x04 }, { 5, 0x7F }, { 0x7F, 0x7F }, { -1, 0x7F } };

    for (const auto& c : events)
    {
        SCOPED_TRACE ("event " + juce::String (c.value));
        EXPECT_EQ (QuorvelCommand::translateEventToUint8 (static_cast<Event> (c.value)), c.byte);
    }
}

TEST (QuorvelCommandVocabulary, AByteEqualsExactlyItsOwnEnumerator)
{
    // Each comparison behaves like matching the byte against the enumerator's translated byte.
    // Object 7 translates to 0x3F, so 0x07 does not equal it, while 0x3F equals both Unknown
    // enumerators.
    const juce::uint8 preset = 0x01, zero = 0x00, unknownByte = 0x3F, seven = 0x07;

    EXPECT_TRUE (preset == Object::FilePreset);
    // 0x01 matches FilePreset but not FilePresetLegacy, so these two enumerators carry different
    // bytes.
    EXPECT_FALSE (preset == Object::FilePresetLegacy);
    EXPECT_TRUE (zero == Event::Nack);
    EXPECT_FALSE (zero == Type::Unknown); // Unknown travels as 0x3F
    EXPECT_TRUE (unknownByte == Type::Unknown);
    EXPECT_TRUE (unknownByte == Object::Unknown);
    EXPECT_FALSE (seven == static_cast<Object> (7));
}

TEST (QuorvelCommandComposer, ComposesEveryRequestByteForByte)
{
    struct Case
    {
        const char* what;
        juce::Array<juce::uint8> composed;
        Bytes expected;
    };

    // Translation touches only the type byte and the object or event byte, while argument bytes go
    // out unchanged. So 0xF7, 0x80 and 0xFF survive, and the swap arguments 0, 5, 11, 35 become 00
    // 05 0B 23. Object 0x40 and Type::Unknown both go out as 3F.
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
        { "preset upload header",
          QuorvelCommand::composeMessage (Type::FileUpload, Object::FilePreset),
          { 0x00, 0x21, 0x45, 0x01, 0x01 } },
        { "unknown command",
          QuorvelCommand::composeMessage (Type::Unknown, Object::FilePreset),
          { 0x00, 0x21, 0x45, 0x3F, 0x01 } },
        { "bank switch",
          QuorvelCommand::composeMessage (Type::Event, Event::SnapshotBankSwitch, 3),
          { 0x00, 0x21, 0x45, 0x7E, 0x04, 0x03 } },
        { "bank switch, high bank byte",
          QuorvelCommand::composeMessage (Type::Event, Event::SnapshotBankSwitch, 0xF7),
          { 0x00, 0x21, 0x45, 0x7E, 0x04, 0xF7 } },
        { "unknown event",
          QuorvelCommand::composeMessage (Type::Event, Event::Unknown, 0),
          { 0x00, 0x21, 0x45, 0x7E, 0x7F, 0x00 } },
        { "update",
          QuorvelCommand::composeMessage (Type::Update, Object::SnapshotInfo, 2, 4),
          { 0x00, 0x21, 0x45, 0x04, 0x06, 0x02, 0x04 } },
        { "remove, bytes of 0x80 and more",
          QuorvelCommand::composeMessage (Type::Remove, Object::SnapshotInfo, 0x80, 0xFF),
          { 0x00, 0x21, 0x45, 0x05, 0x06, 0x80, 0xFF } },
        { "swap",
          QuorvelCommand::composeMessage (Type::Swap, Object::SnapshotInfo, 0, 5, 11, 35),
          { 0x00, 0x21, 0x45, 0x06, 0x06, 0x00, 0x05, 0x0B, 0x23 } },
        { "unlisted object",
          QuorvelCommand::composeMessage (Type::FileRequest, static_cast<Object> (0x40)),
          { 0x00, 0x21, 0x45, 0x02, 0x3F } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Comparing hex text rather than vectors prints both frames in full when they differ.
        EXPECT_EQ (hex (toBytes (c.composed)), hex (c.expected));
    }
}

TEST (QuorvelCommandRecognition, EveryRowOfTheTableAndEveryShortOrMalformedFrame)
{
    struct Case
    {
        const char* what;
        Bytes raw; // the whole received message, F0 first
        Kind kind;
        const char* text;
        int bankNumber;
    };

    // Upload frames (command 01) map the object byte to a kind and the payload to text, with bytes
    // above 0x7F decoded as UTF-8. Event frames (7E) carry no text. A bank switch needs one more
    // byte, read whole, so 0x85 gives 133. Zero data bytes give Dropped, while one or more data
    // bytes that fit no row give Unknown. A missing F7 changes nothing once the data is complete.
    const Case cases[] = {
        { "preset", { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x01, '{', '}', 0xF7 }, Kind::Preset, "{}", 0 },
        { "legacy preset", { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x00, '{', '}', 0xF7 }, Kind::Preset, "{}", 0 },
        { "snapshot list", { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x05, '[', ']', 0xF7 }, Kind::SnapshotList, "[]", 0 },
        { "memory info", { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x7E, '{', '}', 0xF7 }, Kind::MemoryInfo, "{}", 0 },
        { "device info", { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x7F, '{', '}', 0xF7 }, Kind::DeviceInfo, "{}", 0 },
        { "device info, empty text", { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x7F, 0xF7 }, Kind::DeviceInfo, "", 0 },
        { "device info, non-ASCII text",
          { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x7F, 'c', 'a', 'f', 0xC3, 0xA9, 0xF7 },
          Kind::DeviceInfo,
          "caf\xc3\xa9",
          0 },
        { "upload of another object", { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x02, '{', '}', 0xF7 }, Kind::Unknown, "", 0 },
        { "ack", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x01, 0xF7 }, Kind::Ack, "", 0 },
        { "nack", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x00, 0xF7 }, Kind::Nack, "", 0 },
        { "preset change", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x02, 0xF7 }, Kind::PresetChange, "", 0 },
        { "snapshot change", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x03, 0xF7 }, Kind::SnapshotChange, "", 0 },
        { "bank switch", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x04, 0x0A, 0xF7 }, Kind::SnapshotBankChange, "", 10 },
        { "bank switch, high byte",
          { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x04, 0x85, 0xF7 },
          Kind::SnapshotBankChange,
          "",
          133 },
        { "bank switch without its bank", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x04, 0xF7 }, Kind::Unknown, "", 0 },
        { "other event", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x05, 0xF7 }, Kind::Unknown, "", 0 },
        { "system call",
          { 0xF0, 0x00, 0x21, 0x45, 0x7F, 0x00, 'b', 'o', 'o', 't', 0xF7 },
          Kind::SystemCall,
          "boot",
          0 },
        { "system call, other object", { 0xF0, 0x00, 0x21, 0x45, 0x7F, 0x01, 'x', 0xF7 }, Kind::Unknown, "", 0 },
        { "request command coming back", { 0xF0, 0x00, 0x21, 0x45, 0x02, 0x7F, 0xF7 }, Kind::Unknown, "", 0 },
        { "unknown command byte 3F", { 0xF0, 0x00, 0x21, 0x45, 0x3F, 0x01, 0xF7 }, Kind::Unknown, "", 0 },
        { "other manufacturer", { 0xF0, 0x7D, 0x01, 0x02, 0x01, 0x7F, 0xF7 }, Kind::Unknown, "", 0 },
        { "manufacturer off by one", { 0xF0, 0x00, 0x21, 0x46, 0x01, 0x7F, 0xF7 }, Kind::Unknown, "", 0 },
        { "no data bytes", { 0xF0, 0xF7 }, Kind::Dropped, "", 0 },
        { "lone F0", { 0xF0 }, Kind::Dropped, "", 0 },
        { "one data byte", { 0xF0, 0x00, 0xF7 }, Kind::Unknown, "", 0 },
        { "four data bytes", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0xF7 }, Kind::Unknown, "", 0 },
        { "four data bytes, no F7", { 0xF0, 0x00, 0x21, 0x45, 0x7E }, Kind::Unknown, "", 0 },
        { "bank switch without F7", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x04, 0x0B }, Kind::SnapshotBankChange, "", 11 },
        { "bank switch without bank or F7", { 0xF0, 0x00, 0x21, 0x45, 0x7E, 0x04 }, Kind::Unknown, "", 0 },
        { "device info without F7", { 0xF0, 0x00, 0x21, 0x45, 0x01, 0x7F, '{', '}' }, Kind::DeviceInfo, "{}", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // An exact-size copy on the heap, so that a read beyond the frame is caught.
        const auto copy = std::make_unique<juce::uint8[]> (c.raw.size());
        std::copy (c.raw.begin(), c.raw.end(), copy.get());

        // recogniseSysEx takes the frame with its F0 and optional F7. recognise, in the next test,
        // takes only the data bytes.
        const auto recognised = QuorvelCommand::recogniseSysEx (copy.get(), (int) c.raw.size());
        EXPECT_STREQ (kindName (recognised.kind), kindName (c.kind));
        EXPECT_EQ (recognised.text, juce::String::fromUTF8 (c.text));
        EXPECT_EQ (recognised.bankNumber, c.bankNumber);
    }
}

TEST (QuorvelCommandRecognition, ReadsNoDataByteBeyondTheGivenCount)
{
    // The count given, not the bytes behind it, decides: a bank switch cut
    // before its bank byte is unknown although a byte follows in memory.
    const juce::uint8 data[] = { 0x00, 0x21, 0x45, 0x7E, 0x04, 0x0A };

    // Five bytes stop right after the bank-switch event byte, so the sixth byte in the array must
    // be ignored and the frame is Unknown. Four bytes lack even the event byte.
    EXPECT_STREQ (kindName (QuorvelCommand::recognise (data, 5).kind), "Unknown");
    EXPECT_STREQ (kindName (QuorvelCommand::recognise (data, 4).kind), "Unknown");
    // A zero count, and a null pointer with a nonzero count, both give Dropped rather than
    // Unknown.
    EXPECT_STREQ (kindName (QuorvelCommand::recognise (data, 0).kind), "Dropped");
    EXPECT_STREQ (kindName (QuorvelCommand::recognise (nullptr, 3).kind), "Dropped");
    // With all six bytes, the bank byte 0x0A is read as 10.
    EXPECT_EQ (QuorvelCommand::recognise (data, 6).bankNumber, 10);
}
