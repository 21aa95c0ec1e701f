#include "device/JsonAsciiEscaper.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Passes pointer and length, so the bytes need no terminator and are taken as they are.
juce::String escaped (const std::string& bytes) { return JsonAsciiEscaper::escape (bytes.data(), bytes.size()); }
} // namespace

TEST (JsonAsciiEscaper, WritesEveryCharacterOutsideAsciiAsItsJsonEscape)
{
    struct Case
    {
        const char* what;
        std::string utf8;
        const char* ascii;
    };

    const Case cases[] = {
        { "two bytes", "\"Se\xc3\xb1or\"", "\"Se\\u00f1or\"" },
        { "smallest two-byte character", "\xc2\x80", "\\u0080" },
        { "three bytes", "\xe2\x82\xac 5", "\\u20ac 5" },
        { "largest character below the surrogates", "\xed\x9f\xbf", "\\ud7ff" },
        { "largest three-byte character", "\xef\xbf\xbf", "\\uffff" },
        { "four bytes, as a surrogate pair", "\xf0\x9f\x8e\xb9", "\\ud83c\\udfb9" },
        { "smallest four-byte character", "\xf0\x90\x80\x80", "\\ud800\\udc00" },
        { "largest character", "\xf4\x8f\xbf\xbf", "\\udbff\\udfff" },
        { "mixed, back to back", "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80z", "a\\u00e9\\u65e5\\ud83d\\ude00z" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (escaped (c.utf8), c.ascii);
    }
}

TEST (JsonAsciiEscaper, LeavesEveryAsciiByteAsItIs)
{
    std::string ascii;

    // Every ASCII byte except NUL, which the loop starts after.
    for (int byte = 1; byte < 0x80; ++byte)
        ascii += static_cast<char> (byte);

    // Backslashes and quotes included: an escape already in the text stays as written.
    const std::string json = "{\"name\":\"A \\\"b\\\" \\u00e9\\n\",\"x\":[1,2.5e-3,true,null]}\r\n\t";

    EXPECT_EQ (escaped (ascii).toStdString(), ascii);
    EXPECT_EQ (escaped (json).toStdString(), json);
    EXPECT_EQ (escaped (""), "");
}

TEST (JsonAsciiEscaper, TurnsEachBrokenRunIntoOneEscapedReplacementCharacter)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* ascii;
    };

    // Overlong forms, encoded surrogates and values above U+10FFFF give one replacement per byte,
    // while a sequence cut short gives one for the whole run; a following ASCII byte or a new lead
    // byte starts fresh.
    const Case cases[] = {
        { "stray continuation byte", "a\x80z", "a\\ufffdz" },
        { "two stray continuation bytes", "\xbf\xbf", "\\ufffd\\ufffd" },
        { "Latin-1 byte between letters", "Se\xf1or", "Se\\ufffdor" },
        { "lead byte cut off by the end", "ab\xe2\x82", "ab\\ufffd" },
        { "lead byte followed by ASCII, which stays", "\xc3(", "\\ufffd(" },
        { "lead byte followed by another lead", "\xe2\xc3\xa9", "\\ufffd\\u00e9" },
        { "overlong two-byte form", "\xc0\xaf", "\\ufffd\\ufffd" },
        { "overlong three-byte form", "\xe0\x80\xaf", "\\ufffd\\ufffd\\ufffd" },
        { "encoded surrogate", "\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd" },
        { "bytes that never lead", "\xf5\xff\xfe", "\\ufffd\\ufffd\\ufffd" },
        { "four-byte form missing its last byte", "\xf0\x9f\x8e!", "\\ufffd!" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (escaped (c.bytes), c.ascii);
    }
}

TEST (JsonAsciiEscaper, ValidTextComesBackWhenTheEscapesAreReadAsJsonReadsThem)
{
    // What a JSON reader makes of \uXXXX, surrogate pairs joined, as UTF-8.
    const auto unescape = [] (const std::string& ascii)
    {
        std::string out;

        for (size_t i = 0; i < ascii.size(); ++i)
        {
            if (ascii.compare (i, 2, "\\u") != 0)
            {
                out += ascii[i];
                continue;
            }

            auto code = (juce::uint32) std::stoul (ascii.substr (i + 2, 4), nullptr, 16);
            // Leaves i on the last hex digit, since the loop's ++i moves past it; a low
            // surrogate's digits then start at i + 3, and i += 6 skips them the same way.
            i += 5;

            if (code >= 0xD800 && code < 0xDC00)
            {
                const auto low = (juce::uint32) std::stoul (ascii.substr (i + 3, 4), nullptr, 16);
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }

            out += juce::String::charToString ((juce::juce_wchar) code).toStdString();
        }

        return out;
    };

    const std::string texts[] = {
        "{\"name\":\"Pi\xc3\xb1"
        "a \xe2\x99\xab \xf0\x9f\x8e\xb9\",\"pages\":[{\"id\":1,\"name\":\"\xd0\x9e\xd0\xb4\xd0\xb8\xd0\xbd\"}]}",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
        "\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        const auto ascii = escaped (text).toStdString();

        // Every output byte must be ASCII before the round trip is checked.
        for (const auto byte : ascii)
            ASSERT_LT (static_cast<unsigned char> (byte), 0x80);

        EXPECT_EQ (unescape (ascii), text);
    }
}

TEST (JsonAsciiEscaper, TextReadFromAFileIsEscapedToItsLastByteWhateverItHolds)
{
    // The framework keeps overlong forms as they are in the file (a NUL written
    // in two or four bytes included) but counts them short when it decodes.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* ascii;
    };

    const Case cases[] = {
        { "NUL in two bytes", "{\"n\":\"a\xc0\x80z\"}", "{\"n\":\"a\\ufffd\\ufffdz\"}" },
        { "NUL in four bytes", "{\"n\":\"a\xf0\x80\x80\x80z\"}", "{\"n\":\"a\\ufffd\\ufffd\\ufffd\\ufffdz\"}" },
        { "slash in two bytes, twice", "[\"\xc0\xaf\xc1\xbf\"]", "[\"\\ufffd\\ufffd\\ufffd\\ufffd\"]" },
    };

    // One temporary file is rewritten for each case.
    const juce::TemporaryFile file (".qpr");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.getFile().replaceWithData (c.bytes.data(), c.bytes.size()));
        // Escapes the juce::String loaded from the file rather than the raw bytes.
        EXPECT_EQ (JsonAsciiEscaper::escape (file.getFile().loadFileAsString()), c.ascii);
    }
}
