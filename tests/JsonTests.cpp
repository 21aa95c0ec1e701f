/*
 * Exercises Json::setElement, Json::parse and Json::size through gtest cases. setElement should
 * add or replace a property on a var that holds an object and leave any other var as it was. parse
 * is checked for which numbers it reads as int, int64 or double, and for rejecting a bare minus
 * sign, nesting deeper than Json::maxNesting and bytes that are not valid UTF-8. The describe
 * helper tags each value with its kind, so a value read as the wrong kind fails even when its
 * digits print the same.
 */
#include "model/Json.h"

#include <gtest/gtest.h>

TEST (JsonSetElement, SetsAndReplacesThePropertyOfAnObject)
{
    juce::var object (new juce::DynamicObject());

    Json::setElement (object, "name", "Lead");
    Json::setElement (object, "slot", 7);
    // Setting name a second time replaces the first value instead of adding a property, so the
    // object ends with exactly two properties.
    Json::setElement (object, "name", "Bass");

    EXPECT_EQ (object["name"].toString(), "Bass");
    EXPECT_EQ ((int) object["slot"], 7);
    EXPECT_EQ (object.getDynamicObject()->getProperties().size(), 2);
}

TEST (JsonSetElement, LeavesEverythingButAnObjectUnchanged)
{
    // The values 1 and 2 become an array var further down; an array is not an object, so it must
    // be left alone just like the scalars.
    juce::Array<juce::var> elements{ 1, 2 };
    struct Case
    {
        const char* what;
        juce::var value;
    };
    const Case cases[] = { { "void", juce::var() },
                           { "number", juce::var (12) },
                           { "text", juce::var ("FFFFFF") },
                           { "array", juce::var (elements) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto value = c.value;
        // The whole value is serialised before and after the call, so any change fails the
        // comparison, not only a new name property.
        const auto before = juce::JSON::toString (value, true);

        Json::setElement (value, "name", "Lead");

        EXPECT_EQ (juce::JSON::toString (value, true), before);
        EXPECT_FALSE (value.hasProperty ("name"));
    }
}

namespace
{
// What a value holds, with its kind, so that a number read as another kind (an
// integer where a double is due) shows up as a difference.
juce::String describe (const juce::var& value)
{
    // int is tested before int64 and double, so a value stored as a 32-bit int always describes as
    // int.
    if (value.isInt())
        return "int " + value.toString();
    if (value.isInt64())
        return "int64 " + value.toString();
    if (value.isDouble())
        return "double " + juce::String ((double) value, 17, true);
    if (value.isString())
        return "text <" + value.toString() + ">";
    return "other " + juce::JSON::toString (value, true);
}

// The expectation is built from a double literal, so it is whatever double the compiler rounds
// that literal to, the nearest one.
juce::String describeDouble (double value) { return describe (juce::var (value)); }
} // namespace

TEST (JsonParse, ReadsANumberBeyondTheIntegerRangeAsTheNearestDouble)
{
    struct Case
    {
        const char* text;
        juce::String first; // the first element of the array read, described
    };

    const auto infinity = std::numeric_limits<double>::infinity();
    // The table pins the boundary: 9223372036854775807 is the largest value read as int64, and
    // 9223372036854775808 becomes a double with either sign, so even the negative end of int64 is
    // not read as an integer. For example, 18446744073709551615 has no exact double and rounds up
    // to 18446744073709551616. Leading zeros, long fractions and long exponents still give the
    // value they mean, and exponents too large or too small give infinity or zero.
    const Case cases[] = {
        // Within 64 bits: integers as ever.
        { "[123]", "int 123" },
        { "[9223372036854775807]", "int64 9223372036854775807" },
        { "[-9223372036854775807]", "int64 -9223372036854775807" },
        { "[000000000000000000000000042]", "int 42" },
        { "[1.5e3]", describeDouble (1500.0) },
        { "[0.5000000000000000000000000000001]", describeDouble (0.5) },
        { "[1e0000000000000000005]", describeDouble (1e5) },
        { "[1e999999999]", describeDouble (infinity) },
        // Beyond: the nearest double, whatever follows the integer part.
        { "[9223372036854775808]", describeDouble (9223372036854775808.0) },
        { "[-9223372036854775808]", describeDouble (-9223372036854775808.0) },
        { "[18446744073709551615]", describeDouble (18446744073709551616.0) },
        { "[12345678901234567890]", describeDouble (12345678901234567890.0) },
        { "[-  12345678901234567890 ]", describeDouble (-12345678901234567890.0) },
        { "[123456789012345678901.5]", describeDouble (123456789012345678901.5) },
        { "[123456789012345678901E-1]", describeDouble (12345678901234567890.1) },
        { "[123456789012345678901e+400]", describeDouble (infinity) },
        { "[-123456789012345678901e400]", describeDouble (-infinity) },
        // An exponent beyond nine digits, with or without a large integer part.
        { "[1e1000000000]", describeDouble (infinity) },
        { "[1e-1000000000]", describeDouble (0.0) },
        { "[0e99999999999999999999]", describeDouble (0.0) },
        { "[123456789012345678901e-99999999999]", describeDouble (0.0) },
        // Inside strings, digits are text.
        { "[\"123456789012345678901234567890\"]", "text <123456789012345678901234567890>" },
        { "['-123456789012345678901234567890']", "text <-123456789012345678901234567890>" },
        { "[\"\\\"-99999999999999999999\"]", "text <\"-99999999999999999999>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::var parsed;
        // An ASSERT returns from the whole test, so a failed or wrongly sized parse ends the run
        // of cases before parsed[0] is read.
        ASSERT_TRUE (Json::parse (c.text, parsed).wasOk());
        ASSERT_EQ (Json::size (parsed), 1);
        EXPECT_EQ (describe (parsed[0]), c.first);
    }
}

TEST (JsonParse, KeepsEverythingAroundANumberItReadsAsADouble)
{
    // A number far beyond 64 bits sits among other members, next to a string holding a two-byte
    // UTF-8 letter and digits, to show that reading it as a double leaves its neighbours intact.
    const auto text =
        juce::String::fromUTF8 ("{\"serial\": 123456789012345678901234567890, \"name\": \"caf\xc3\xa9 7\","
                                " \"free\": [42, 98765432109876543210.25]}");
    juce::var parsed;

    ASSERT_TRUE (Json::parse (text, parsed).wasOk());
    EXPECT_EQ (describe (parsed["serial"]), describeDouble (123456789012345678901234567890.0));
    EXPECT_EQ (parsed["name"].toString(), juce::String::fromUTF8 ("caf\xc3\xa9 7"));
    EXPECT_EQ (describe (parsed["free"][0]), "int 42");
    EXPECT_EQ (describe (parsed["free"][1]), describeDouble (98765432109876543210.25));
}

TEST (JsonParse, FailsOnAMinusSignWithoutDigitsAndOnNestingTooDeep)
{
    struct Case
    {
        juce::String text;
        bool read;
    };

    // A minus sign may be separated from its digits by blanks, as in - 6. It fails when followed
    // by nothing, a letter, a bracket, the end of the text or a string. Exactly Json::maxNesting
    // nested arrays parse; one more level fails.
    const Case cases[] = { { "[-5, - 6]", true },
                           { "[\"-\", '-x']", true },
                           { "[-]", false },
                           { "[-a]", false },
                           { "[- ]", false },
                           { "[-", false },
                           { "{\"a\": -\"1\"}", false },
                           { juce::String::repeatedString ("[", Json::maxNesting)
                                 + juce::String::repeatedString ("]", Json::maxNesting),
                             true },
                           { juce::String::repeatedString ("[", Json::maxNesting + 1)
                                 + juce::String::repeatedString ("]", Json::maxNesting + 1),
                             false } };

    for (const auto& c : cases)
    {
        // Only the first 40 characters are traced, because the nesting cases are long runs of
        // brackets.
        SCOPED_TRACE (c.text.substring (0, 40));
        juce::var parsed;
        EXPECT_EQ (Json::parse (c.text, parsed).wasOk(), c.read);
    }
}

TEST (JsonParse, TextThatIsNotUtf8IsNotJson)
{
    struct Case
    {
        const char* label;
        const char* bytes;
        bool read;
    };

    // A lead byte that reads as white space (0xC9 as a tab) and whose
    // continuation byte is missing would lead the framework's reader over the
    // end of the text.
    const Case cases[] = { { "UTF-8 in a string", "[\"caf\xc3\xa9 \xf0\x9f\x8e\xb9\"]", true },
                           { "a lead byte at the end", "[ \xc9", false },
                           { "a lead byte before white space", "[\xc9 1]", false },
                           { "a lead byte after a minus sign", "[-\xc9", false },
                           { "a lone continuation byte in a string", "[\"a\x80\"]", false },
                           { "an overlong form", "[\"\xc1\x81\"]", false },
                           { "a surrogate", "[\"\xed\xa0\x80\"]", false },
                           { "0xFF bytes", "[1, \xff\xff\xff]", false } };

    // The first case is valid UTF-8 that includes a four-byte sequence and must parse; each other
    // case holds a truncated, stray, overlong, surrogate or 0xFF byte and must fail.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);

        // At each offset from the end of the text's allocation.
        for (int padding = 0; padding < 8; ++padding)
        {
            // The blanks go in front, so the bad bytes stay last and the end of the text moves by
            // one byte on each pass.
            const auto bytes = juce::String::repeatedString (" ", padding).toStdString() + c.bytes;
            // Built from a begin and an end pointer, the String takes exactly these bytes; the
            // std::string's terminator lies outside the range.
            const auto text = juce::String (juce::CharPointer_UTF8 (bytes.data()),
                                            juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
            juce::var parsed;
            EXPECT_EQ (Json::parse (text, parsed).wasOk(), c.read);
        }
    }
}
