/*
 * Plays the controller's side of a SysEx protocol for tests. receiveBytes assembles frames from a
 * byte stream, and handleFrame records each one. It then answers file requests, or applies
 * uploads, bank switches and snapshot updates, removals and swaps to the preset JSON, snapshot
 * list and current bank it holds. Replies are built as F0, the manufacturer bytes, a command or
 * event, then data and F7, and go out through the sendFrame callback. setAnswer chooses how each
 * request is answered, and uploadAnswer decides a preset upload's fate. Received frames sit in a
 * mutex-guarded list that tests read, count and clear.
 */
#include "sim/ControllerProtocol.h"

#include <algorithm>
#include <utility>

namespace
{
// Bytes that must open the data of every frame handled, and that open the data of every frame
// sent.
constexpr std::uint8_t manufacturer[] = { 0x00, 0x21, 0x45 };

// Command bytes, found at index 3 of a frame's data, with object bytes at index 4 and event bytes
// below.
constexpr std::uint8_t fileUpload = 0x01, fileRequest = 0x02, update = 0x04, removal = 0x05, swap = 0x06, event = 0x7E,
                       systemCall = 0x7F;
constexpr std::uint8_t filePreset = 0x01, snapshotList = 0x05, snapshotInfo = 0x06, memoryInfo = 0x7E,
                       deviceInfo = 0x7F;
constexpr std::uint8_t nack = 0x00, ack = 0x01, presetSwitch = 0x02, snapshotChange = 0x03, bankSwitch = 0x04;

std::string quoted (const std::string& utf8)
{
    std::string out = "\"";

    for (const auto c : utf8)
    {
        const auto byte = static_cast<unsigned char> (c);

        if (c == '"' || c == '\\')
            out += { '\\', c };
        else if (byte < 0x20)
        {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            // High nibble first, then low nibble.
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
        else
            out += c;
    }

    return out + "\"";
}

// Encodes one code point as one to four UTF-8 bytes, by its range. For U+00E9: 0xC0 | (0xE9 >> 6)
// = 0xC3 and 0x80 | (0xE9 & 0x3F) = 0xA9.
void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char> (c);
    else if (c < 0x800)
        out += { static_cast<char> (0xC0 | (c >> 6)), static_cast<char> (0x80 | (c & 0x3F)) };
    else if (c < 0x10000)
        out += { static_cast<char> (0xE0 | (c >> 12)),
                 static_cast<char> (0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char> (0x80 | (c & 0x3F)) };
    else
        out += { static_cast<char> (0xF0 | (c >> 18)),
                 static_cast<char> (0x80 | ((c >> 12) & 0x3F)),
                 static_cast<char> (0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char> (0x80 | (c & 0x3F)) };
}

// Reads exactly four hex digits of either case starting at position, so "00e9" gives 0xE9. It
// returns false when fewer than four characters remain or a character is not a hex digit.
bool readHex4 (const std::string& text, std::size_t position, std::uint32_t& value)
{
    if (position + 4 > text.size())
        return false;

    value = 0;

    for (auto i = position; i < position + 4; ++i)
    {
        const auto c = text[i];
        const auto digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'              ? c - 'a' + 10
            : c >= 'A' && c <= 'F'              ? c - 'A' + 10
                                                : -1;
        if (digit < 0)
            return false;

        value = value * 16 + static_cast<std::uint32_t> (digit);
    }

    return true;
}

// The string value of "key" in a flat JSON object, as the host writes one
// snapshot record; false when the key or its string is not there.
bool findStringValue (const std::string& json, const std::string& key, std::string& value)
{
    // Takes the first place the quoted key appears, then expects optional whitespace, a colon,
    // optional whitespace and an opening quote.
    auto position = json.find ("\"" + key + "\"");

    if (position == std::string::npos)
        return false;

    // key.size() + 2 moves past the key and its two quotes.
    position = json.find_first_not_of (" \t\r\n", position + key.size() + 2);

    if (position == std::string::npos || json[position] != ':')
        return false;

    position = json.find_first_not_of (" \t\r\n", position + 1);

    if (position == std::string::npos || json[position] != '"')
        return false;

    // Cleared only once a string value is found, so any earlier false return leaves the caller's
    // value untouched.
    value.clear();

    for (auto i = position + 1; i < json.size(); ++i)
    {
        const auto c = json[i];

        // An unescaped quote ends the value successfully.
        if (c == '"')
            return true;

        if (c != '\\')
        {
            value += c;
            continue;
        }

        // A backslash as the last character leaves the string unterminated.
        if (++i >= json.size())
            return false;

        switch (json[i])
        {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'a': value += '\a'; break;
            case 'u':
            {
                std::uint32_t code = 0;

                if (! readHex4 (json, i + 1, code))
                    return false;

                // i now sits on the last hex digit, and the loop's increment moves past it.
                i += 4;
                std::uint32_t low = 0;

                // A character beyond U+FFFF comes as two escaped surrogates.
                if (code >= 0xD800 && code < 0xDC00 && i + 7 <= json.size() && json.compare (i + 1, 2, "\\u") == 0
                    && readHex4 (json, i + 3, low))
                {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    // Moves past the backslash, the u and the four digits of the low half.
                    i += 6;
                }

                appendUtf8 (value, code);
                break;
            }
            // Any other escaped character, such as a quote, backslash or slash, is kept as itself.
            default: value += json[i]; break;
        }
    }

    // Running out of text before a closing quote is a failure.
    return false;
}
} // namespace

//==============================================================================
ControllerProtocol::ControllerProtocol()
{
    // Starting state: a one-page preset and two bank-0 snapshots, which requests read and updates
    // change.
    presetJson = R"({"name":"Studio Strings","pages":[{"id":1,"name":"Main"}],)"
                 R"("controls":[{"id":1,"pageId":1,"name":"Cutoff","color":"F45C51","type":"fader",)"
                 R"("bounds":[0,0,146,80],"values":[{"message":{"parameterNumber":74}}]}],"groups":[]})";
    snapshots = { { 0, 0, "Verse", "529DEC" }, { 0, 1, "Chorus", "F49500" } };
}

// answers is indexed by the Request's integer value.
void ControllerProtocol::setAnswer (Request request, Answer answer) { answers[static_cast<int> (request)] = answer; }

//==============================================================================
void ControllerProtocol::receiveBytes (const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
    {
        const auto byte = bytes[i];

        // Bytes from 0xF8 up are skipped anywhere; any other byte outside a frame is dropped.
        if (byte >= 0xF8)
            continue; // real-time bytes may come in the middle of a SysEx

        // F0 starts a new frame and discards any unfinished one.
        if (byte == 0xF0)
        {
            pending = { byte };
            inSysEx = true;
        }
        else if (inSysEx && byte == 0xF7)
        {
            // std::exchange hands the finished frame on and leaves pending empty for the next.
            pending.push_back (byte);
            inSysEx = false;
            handleFrame (std::exchange (pending, {}));
        }
        else if (inSysEx)
            pending.push_back (byte);
    }
}

void ControllerProtocol::handleFrame (const Bytes& frame)
{
    // Every frame is recorded, even one then ignored. receiveBytes guarantees a leading F0 and a
    // trailing F7, so the data can be taken between them.
    receivedFrames.add (frame);

    // Data bytes: between F0 and F7.
    const Bytes data (frame.begin() + 1, frame.end() - 1);

    // At least the three manufacturer bytes, a command and an object are needed; shorter or
    // foreign frames get no answer.
    if (data.size() < 5 || ! std::equal (std::begin (manufacturer), std::end (manufacturer), data.begin()))
        return;

    const auto command = data[3];
    const auto object = data[4];
    const Bytes arguments (data.begin() + 5, data.end());
    const std::string text (arguments.begin(), arguments.end());

    // File requests go through answer(), which applies the setting chosen for that Request.
    if (command == fileRequest && object == deviceInfo)
        answer (Request::DeviceInfo, deviceInfo, deviceInfoJson());
    else if (command == fileRequest && object == memoryInfo)
        answer (Request::MemoryInfo, memoryInfo, memoryInfoJson());
    else if (command == fileRequest && object == filePreset)
        answer (Request::Preset, filePreset, presetJson);
    else if (command == fileRequest && object == snapshotList)
        answer (Request::SnapshotList, snapshotList, snapshotListJson());
    else if (command == fileUpload && object == filePreset)
    {
        // On Ack, the upload replaces the held preset and is followed by an ack and a preset
        // change event. On Nack, only a nack is sent. With neither setting, nothing is sent.
        if (uploadAnswer == UploadAnswer::Ack)
        {
            presetJson = text;
            sendAck();
            sendPresetChange();
        }
        else if (uploadAnswer == UploadAnswer::Nack)
            sendNack();
    }
    else if (command == event && object == bankSwitch && arguments.size() >= 1)
    {
        // The bank is stored and echoed back as a bank switch event.
        currentBank = arguments[0];
        sendBankSwitch (arguments[0]);
    }
    else if (command == update && object == snapshotInfo && arguments.size() >= 2)
    {
        // The arguments are the bank, the slot, then the record's JSON; an unknown pair is added
        // as a new snapshot with an empty name and colour.
        const std::string json (arguments.begin() + 2, arguments.end());
        auto* snapshot = find (arguments[0], arguments[1]);

        if (snapshot == nullptr)
            snapshot = &snapshots.emplace_back (Snapshot{ arguments[0], arguments[1], {}, {} });

        // A key missing from the JSON keeps the old name or colour, because findStringValue clears
        // the value only once it finds one.
        findStringValue (json, "name", snapshot->name);
        findStringValue (json, "color", snapshot->colour);
        sendSnapshotChange();
    }
    else if (command == removal && object == snapshotInfo && arguments.size() >= 2)
    {
        // Removes every snapshot at that bank and slot. A change event is sent even when none
        // matched.
        snapshots.erase (std::remove_if (snapshots.begin(),
                                         snapshots.end(),
                                         [&] (const Snapshot& s)
                                         { return s.bankNumber == arguments[0] && s.slot == arguments[1]; }),
                         snapshots.end());
        sendSnapshotChange();
    }
    else if (command == swap && object == snapshotInfo && arguments.size() >= 4)
    {
        // Swaps the two positions. If only one of them is held, that snapshot simply moves to the
        // other position.
        auto* first = find (arguments[0], arguments[1]);
        auto* second = find (arguments[2], arguments[3]);

        if (first != nullptr)
            std::tie (first->bankNumber, first->slot) = std::make_pair (arguments[2], arguments[3]);
        if (second != nullptr)
            std::tie (second->bankNumber, second->slot) = std::make_pair (arguments[0], arguments[1]);

        sendSnapshotChange();
    }
    else if (command == systemCall && object == deviceInfo)
    {
        // Set before the callback, so a handler already sees it.
        updateModeRequested = true;

        if (onUpdateModeRequested)
            onUpdateModeRequested();
    }
}

// Depending on the answer chosen for this request, sends the valid JSON, a word that is not JSON,
// JSON lacking the keys that request expects, or nothing.
void ControllerProtocol::answer (Request request, std::uint8_t object, const std::string& validJson)
{
    switch (answers[static_cast<int> (request)])
    {
        case Answer::Valid: sendText (fileUpload, object, validJson); break;
        case Answer::NotJson: sendText (fileUpload, object, "unavailable"); break;
        case Answer::MissingKeys:
        {
            static const char* const withoutKeys[] = {
                R"({"versionText":"1.4.2"})", // no serial
                R"({"total":1024})",          // no freePercentage
                R"({"pages":[]})",            // no name
                R"([{"title":"x"}])"          // records without slot, bank, name or color
            };
            // Entries are picked by the Request's integer value; the notes pair them with device
            // info, memory info, preset and snapshot list in turn.
            sendText (fileUpload, object, withoutKeys[static_cast<int> (request)]);
            break;
        }
        case Answer::Never: break;
    }
}

std::vector<ControllerProtocol::Bytes> ControllerProtocol::getReceivedFrames() const { return receivedFrames.get(); }

void ControllerProtocol::clearReceivedFrames() { receivedFrames.clear(); }

// Counts received frames whose data begin with the manufacturer bytes and match both bytes; here
// the indices are one higher than in handleFrame because the F0 is still in front.
int ControllerProtocol::countRequests (std::uint8_t command, std::uint8_t objectOrEvent) const
{
    const auto frames = receivedFrames.get();
    return static_cast<int> (
        std::count_if (frames.begin(),
                       frames.end(),
                       [&] (const Bytes& frame)
                       {
                           // At least F0, three manufacturer bytes, the two compared bytes and F7.
                           return frame.size() >= 7
                               && std::equal (std::begin (manufacturer), std::end (manufacturer), frame.begin() + 1)
                               && frame[4] == command && frame[5] == objectOrEvent;
                       }));
}

//==============================================================================
std::string ControllerProtocol::deviceInfoJson() const
{
    return "{\"serial\":" + quoted (serial) + ",\"versionText\":" + quoted (versionText)
        + ",\"hwRevision\":" + quoted (hwRevision) + "}";
}

std::string ControllerProtocol::memoryInfoJson() const
{
    return "{\"freePercentage\":" + std::to_string (freePercentage) + "}";
}

// A JSON array of the held snapshots in order, each with slot, name, bankNumber and color.
// json.size() > 1 is true after the first entry, when more than the bracket is present, so only
// later entries get a leading comma.
std::string ControllerProtocol::snapshotListJson() const
{
    std::string json = "[";

    for (const auto& s : snapshots)
        json += std::string (json.size() > 1 ? "," : "") + "{\"slot\":" + std::to_string (s.slot)
            + ",\"name\":" + quoted (s.name) + ",\"bankNumber\":" + std::to_string (s.bankNumber)
            + ",\"color\":" + quoted (s.colour) + "}";

    return json + "]";
}

//==============================================================================
void ControllerProtocol::sendPresetChange() { sendEvent (presetSwitch); }
void ControllerProtocol::sendSnapshotChange() { sendEvent (snapshotChange); }
void ControllerProtocol::sendBankSwitch (std::uint8_t bankNumber) { sendEvent (bankSwitch, { bankNumber }); }
void ControllerProtocol::sendSystemCall (const std::string& utf8Line) { sendText (systemCall, 0x00, utf8Line); }
void ControllerProtocol::sendAck() { sendEvent (ack); }
void ControllerProtocol::sendNack() { sendEvent (nack); }

void ControllerProtocol::sendDataBytes (const Bytes& dataBytes)
{
    Bytes frame{ 0xF0 };
    frame.insert (frame.end(), dataBytes.begin(), dataBytes.end());
    frame.push_back (0xF7);
    sendRawFrame (frame);
}

// With no sendFrame callback set, frames are silently dropped.
void ControllerProtocol::sendRawFrame (const Bytes& frame)
{
    if (sendFrame)
        sendFrame (frame);
}

// sendBankSwitch (3), for example, sends F0, the manufacturer bytes, event, bankSwitch, 3, F7.
void ControllerProtocol::sendEvent (std::uint8_t eventByte, const Bytes& arguments)
{
    Bytes data (std::begin (manufacturer), std::end (manufacturer));
    data.push_back (event);
    data.push_back (eventByte);
    data.insert (data.end(), arguments.begin(), arguments.end());
    sendDataBytes (data);
}

// The text's bytes follow the command and object unchanged, with no terminator of their own.
void ControllerProtocol::sendText (std::uint8_t command, std::uint8_t object, const std::string& utf8Text)
{
    Bytes data (std::begin (manufacturer), std::end (manufacturer));
    data.push_back (command);
    data.push_back (object);
    data.insert (data.end(), utf8Text.begin(), utf8Text.end());
    sendDataBytes (data);
}

// The first snapshot held at that bank and slot, or null when none is.
ControllerProtocol::Snapshot* ControllerProtocol::find (int bankNumber, int slot)
{
    for (auto& s : snapshots)
        if (s.bankNumber == bankNumber && s.slot == slot)
            return &s;

    return nullptr;
}

//==============================================================================
ControllerProtocol::FrameList& ControllerProtocol::FrameList::operator= (const FrameList& other)
{
    // Copies the other list under its lock first, then takes this list's lock to assign, so the
    // two mutexes are never held together.
    if (this != &other)
    {
        auto copy = other.get();
        const std::lock_guard<std::mutex> guard (lock);
        frames = std::move (copy);
    }

    return *this;
}

void ControllerProtocol::FrameList::add (const Bytes& frame)
{
    const std::lock_guard<std::mutex> guard (lock);
    frames.push_back (frame);
}

// Returns a copy taken under the lock, so callers never touch the shared vector.
std::vector<ControllerProtocol::Bytes> ControllerProtocol::FrameList::get() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return frames;
}

void ControllerProtocol::FrameList::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    frames.clear();
}
