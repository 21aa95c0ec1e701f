// The JSON escaper: whatever bytes it is given, what it makes is ASCII only;
// for valid UTF-8 it changes nothing that a JSON reader sees: the document
// reads as before, and a string of that text reads back as the text itself.
// The documents are read as the application reads JSON from outside, through
// Json::parse, which keeps from the framework's reader what it cannot take
// (a number beyond 64 bits, say).

#include "device/JsonAsciiEscaper.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/JsonText.h"
#include "model/Json.h"
#include "model/Utf8.h"

#include <string>

namespace
{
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

// The bytes as the body of a JSON string: quote, backslash and control
// characters escaped, everything else (non-ASCII included) as it is.
std::string quoted (const juce::uint8* bytes, size_t size)
{
    std::string out = "\"";

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = bytes[i];

        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char) c;
        }
        else if (c < 0x20)
        {
            char escape[8];
            std::snprintf (escape, sizeof (escape), "\\u%04x", c);
            out += escape;
        }
        else
            out += (char) c;
    }

    return out + "\"";
}

// Whether an odd run of backslashes stands before a byte outside ASCII. JSON
// has no such escape, so no such text is a document the controller reads; the
// framework's reader takes the character itself, and the same backslash
// before the character's \u escape reads otherwise.
bool escapesACharacterOutsideAscii (const juce::uint8* bytes, size_t size)
{
    size_t backslashes = 0;

    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] >= 0x80 && backslashes % 2 == 1)
            return true;

        backslashes = bytes[i] == '\\' ? backslashes + 1 : 0;
    }

    return false;
}

juce::var read (const juce::String& json, bool& ok)
{
    juce::var value;
    ok = Json::parse (json, value).wasOk();
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    const auto escaped = JsonAsciiEscaper::escape (text, size);
    FUZZ_CHECK (isAscii (escaped));

    if (! Utf8::isValid (data, size) || std::memchr (data, 0, size) != nullptr)
        return 0;

    const auto original = juce::String::fromUTF8 (text, (int) size);
    FUZZ_CHECK (JsonAsciiEscaper::escape (original) == escaped);

    // The document reads the same, escaped or not.
    if (! escapesACharacterOutsideAscii (data, size))
    {
        bool originalOk = false, escapedOk = false;
        const auto originalValue = read (original, originalOk);
        const auto escapedValue = read (escaped, escapedOk);
        FUZZ_CHECK (originalOk == escapedOk);

        if (originalOk)
            FUZZ_CHECK (juce::JSON::toString (originalValue, true) == juce::JSON::toString (escapedValue, true));
    }

    // The text as a JSON string (in an array: the framework's reader wants one
    // at the top), escaped, reads back as the text.
    const auto literal = "[" + quoted (data, size) + "]";
    bool literalOk = false;
    const auto value = read (JsonAsciiEscaper::escape (literal.data(), literal.size()), literalOk);
    FUZZ_CHECK (literalOk && value[0].isString() && JsonText::sameUtf16Units (value[0].toString(), original));
    return 0;
}
