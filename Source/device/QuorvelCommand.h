#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iterator>
#include <string>

// The controller's SysEx vocabulary: command, object and event bytes, the
// composer of request bytes (the data between F0 and F7) and the recognition
// of the controller's answers and events.
struct QuorvelCommand
{
    enum class Type : int
    {
        Unknown = 0,
        FileUpload = 0x01,
        FileRequest = 0x02,
        MidiLearnSwitch = 0x03,
        Update = 0x04,
        Remove = 0x05,
        Swap = 0x06,
        Event = 0x7E,
        SystemCall = 0x7F
    };

    enum class Object : int
    {
        FilePresetLegacy = 0x00,
        FilePreset = 0x01,
        FileConfig = 0x02,
        FileSnapshot = 0x03,
        PresetList = 0x04,
        SnapshotList = 0x05,
        SnapshotInfo = 0x06,
        MemoryInfo = 0x7E,
        QuorvelInfo = 0x7F,
        Unknown = 0x3F
    };

    enum class Event : int
    {
        Nack = 0x00,
        Ack = 0x01,
        PresetSwitch = 0x02,
        SnapshotChange = 0x03,
        SnapshotBankSwitch = 0x04,
        Unknown = 0x7F
    };

    static constexpr juce::uint8 sysexManufacturerId[]{ 0x00, 0x21, 0x45 };

    Type type = Type::Unknown;
    Object object = Object::Unknown;
    Event event = Event::Unknown;
    juce::uint8 byte1 = 0, byte2 = 0, byte3 = 0, byte4 = 0;

    //==========================================================================
    static juce::uint8 translateTypeToUint8 (Type commandByte)
    {
        switch (commandByte)
        {
            case Type::FileUpload:
            case Type::FileRequest:
            case Type::MidiLearnSwitch:
            case Type::Update:
            case Type::Remove:
            case Type::Swap:
            case Type::Event:
            case Type::SystemCall: return static_cast<juce::uint8> (commandByte);
            case Type::Unknown:
            default: return 0x3F;
        }
    }

    static juce::uint8 translateObjectToUint8 (Object object)
    {
        const auto value = static_cast<int> (object);
        return (value >= 0 && value <= 6) || value == 0x7E || value == 0x7F ? static_cast<juce::uint8> (value)
                                                                            : juce::uint8{ 0x3F };
    }

    static juce::uint8 translateEventToUint8 (Event event)
    {
        const auto value = static_cast<int> (event);
        return value >= 0 && value <= 4 ? static_cast<juce::uint8> (value) : juce::uint8{ 0x7F };
    }

    //==========================================================================
    static juce::Array<juce::uint8> composeMessage (Type type, Object object)
    {
        juce::Array<juce::uint8> bytes (sysexManufacturerId, 3);
        bytes.add (translateTypeToUint8 (type));
        bytes.add (translateObjectToUint8 (object));
        return bytes;
    }

    static juce::Array<juce::uint8> composeMessage (Type type, Object object, juce::uint8 byte1, juce::uint8 byte2)
    {
        auto bytes = composeMessage (type, object);
        bytes.addArray ({ byte1, byte2 });
        return bytes;
    }

    static juce::Array<juce::uint8> composeMessage (
        Type type, Object object, juce::uint8 byte1, juce::uint8 byte2, juce::uint8 byte3, juce::uint8 byte4)
    {
        auto bytes = composeMessage (type, object);
        bytes.addArray ({ byte1, byte2, byte3, byte4 });
        return bytes;
    }

    static juce::Array<juce::uint8> composeMessage (Type type, Event event, juce::uint8 byte1)
    {
        juce::Array<juce::uint8> bytes (sysexManufacturerId, 3);
        bytes.addArray ({ translateTypeToUint8 (type), translateEventToUint8 (event), byte1 });
        return bytes;
    }

    //==========================================================================
    // What an incoming control SysEx is, read from its data bytes (between F0
    // and F7). Nothing beyond the given bytes is ever read: a frame too short for
    // its kind is Unknown.
    enum class Kind
    {
        Dropped, // no data bytes at all
        Unknown,
        Preset,
        SnapshotList,
        MemoryInfo,
        DeviceInfo,
        Ack,
        Nack,
        PresetChange,
        SnapshotChange,
        SnapshotBankChange,
        SystemCall
    };

    struct Recognised
    {
        Kind kind = Kind::Unknown;
        juce::String text;  // the UTF-8 text from data byte 5 on, where the kind carries one
        int bankNumber = 0; // data byte 5 of a bank-switch event, 0 to 255
    };

    static Recognised recognise (const juce::uint8* data, int numDataBytes);

    // The same for a whole received SysEx, F0 first. Its data bytes are counted
    // from the raw bytes themselves: everything after F0, less a closing F7, so a
    // lone F0 has none and a frame that lost its F7 keeps its last data byte.
    static Recognised recogniseSysEx (const juce::uint8* raw, int rawSize);

    // The controller's text bytes read as UTF-8, each broken sequence (a stray
    // or missing continuation byte, an overlong form, a surrogate, a code
    // beyond U+10FFFF) read as one U+FFFD. The framework's strings step over a
    // broken sequence by its lead byte alone and can step past their end, so
    // no text from the controller is kept as it came.
    static juce::String decodeText (const juce::uint8* bytes, int numBytes);
};

bool operator== (const juce::uint8& byte, const QuorvelCommand::Type& type);
bool operator== (const juce::uint8& byte, const QuorvelCommand::Object& object);
bool operator== (const juce::uint8& byte, const QuorvelCommand::Event& event);

//==============================================================================
inline bool operator== (const juce::uint8& byte, const QuorvelCommand::Type& type)
{
    return QuorvelCommand::translateTypeToUint8 (type) == byte;
}

inline bool operator== (const juce::uint8& byte, const QuorvelCommand::Object& object)
{
    return QuorvelCommand::translateObjectToUint8 (object) == byte;
}

inline bool operator== (const juce::uint8& byte, const QuorvelCommand::Event& event)
{
    return QuorvelCommand::translateEventToUint8 (event) == byte;
}

inline QuorvelCommand::Recognised QuorvelCommand::recognise (const juce::uint8* data, int numDataBytes)
{
    Recognised result;

    if (data == nullptr || numDataBytes <= 0)
    {
        result.kind = Kind::Dropped;
        return result;
    }

    if (numDataBytes < 5 || ! std::equal (std::begin (sysexManufacturerId), std::end (sysexManufacturerId), data))
        return result;

    const auto command = data[3];
    const auto objectOrEvent = data[4];
    // Decoded without the framework's validity assertion: the controller's text
    // is taken as it comes, whatever it holds.
    const auto text = [&]() -> juce::String
    {
        if (numDataBytes == 5)
            return {};

        return decodeText (data + 5, numDataBytes - 5);
    };

    if (command == Type::FileUpload)
    {
        if (objectOrEvent == Object::FilePresetLegacy || objectOrEvent == Object::FilePreset)
            result.kind = Kind::Preset;
        else if (objectOrEvent == Object::SnapshotList)
            result.kind = Kind::SnapshotList;
        else if (objectOrEvent == Object::MemoryInfo)
            result.kind = Kind::MemoryInfo;
        else if (objectOrEvent == Object::QuorvelInfo)
            result.kind = Kind::DeviceInfo;

        if (result.kind != Kind::Unknown)
            result.text = text();
    }
    else if (command == Type::Event)
    {
        if (objectOrEvent == Event::Ack)
            result.kind = Kind::Ack;
        else if (objectOrEvent == Event::Nack)
            result.kind = Kind::Nack;
        else if (objectOrEvent == Event::PresetSwitch)
            result.kind = Kind::PresetChange;
        else if (objectOrEvent == Event::SnapshotChange)
            result.kind = Kind::SnapshotChange;
        else if (objectOrEvent == Event::SnapshotBankSwitch && numDataBytes > 5)
        {
            result.kind = Kind::SnapshotBankChange;
            result.bankNumber = data[5];
        }
    }
    else if (command == Type::SystemCall && objectOrEvent == 0x00)
    {
        result.kind = Kind::SystemCall;
        result.text = text();
    }

    return result;
}

inline juce::String QuorvelCommand::decodeText (const juce::uint8* bytes, int numBytes)
{
    std::string text;
    text.reserve ((size_t) juce::jmax (0, numBytes));

    for (int i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];
        const auto extra = lead < 0x80       ? 0
            : (lead >= 0xC2 && lead <= 0xDF) ? 1
            : (lead >= 0xE0 && lead <= 0xEF) ? 2
            : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                             : -1;
        int used = 1;

        for (; used <= extra && i + used < numBytes; ++used)
        {
            const auto next = bytes[i + used];
            const auto low = used > 1 ? 0x80 : lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
            const auto high = used > 1 ? 0xBF : lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;

            if (next < low || next > high)
                break;
        }

        if (used == extra + 1)
            text.append (reinterpret_cast<const char*> (bytes + i), (size_t) used);
        else
            text.append ("\xef\xbf\xbd"); // U+FFFD, for the broken run up to the byte that broke it

        i += used;
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

inline QuorvelCommand::Recognised QuorvelCommand::recogniseSysEx (const juce::uint8* raw, int rawSize)
{
    if (raw == nullptr || rawSize < 1)
        return recognise (nullptr, 0);

    auto numDataBytes = rawSize - 1;

    if (numDataBytes > 0 && raw[rawSize - 1] == 0xF7)
        --numDataBytes;

    return recognise (raw + 1, numDataBytes);
}
