#include "Json.h"

#include "Utf8.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace Json
{
namespace
{
using Text = juce::String::CharPointerType;

// The framework's reader takes only these for digits, as its own floating-point
// reading does.
bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// The exponent's digits the framework's reader adds up in an int (leading zeros
// apart), with one more for an integer part of 19 digits: up to nine fit.
constexpr int maxExponentDigits = 9;

struct Number
{
    Text end;
    bool fits; // within what the framework's reader takes safely
};

// One number as the framework's reader takes it, from its first digit: the
// integer part, added up in a 64-bit integer; when a '.', 'e' or 'E' follows
// it, the number is read again as floating point, with a fraction and an
// exponent (an 'e' without digits after it is no part of the number).
Number readNumber (Text p)
{
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    juce::int64 integer = 0;
    bool fits = true;

    for (; isDigit (*p); ++p)
    {
        const auto digit = (juce::int64) (*p - '0');

        if (! fits || integer > (largest - digit) / 10)
            fits = false;
        else
            integer = integer * 10 + digit;
    }

    if (*p == '.')
        for (++p; isDigit (*p); ++p)
        {
        }

    if (*p == 'e' || *p == 'E')
    {
        auto q = p;
        ++q;

        if (*q == '+' || *q == '-')
            ++q;

        const auto firstDigit = q;
        int significantDigits = 0;

        for (; isDigit (*q); ++q)
            if (significantDigits > 0 || *q != '0')
                ++significantDigits;

        if (q != firstDigit)
        {
            p = q;
            fits = fits && significantDigits <= maxExponentDigits;
        }
    }

    return { p, fits };
}

// The number between `begin` and `end` (ASCII only) as the shortest text of the
// nearest double that starts with one digit and then a '.' or an 'e', which
// the framework's reader takes as floating point after that one digit.
std::string asFloatingPoint (Text begin, Text end)
{
    const std::string number (begin.getAddress(), end.getAddress());

    // Correctly rounded, whatever the length of the digits or the exponent; in
    // the C locale, whatever the process's own (which is the C locale too,
    // unless something changed it, should the C locale not be had).
    double value = 0.0;

    if (const auto c = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr)))
    {
        value = strtod_l (number.c_str(), nullptr, c);
        freelocale (c);
    }
    else
    {
        value = std::strtod (number.c_str(), nullptr);
    }

    if (value == std::numeric_limits<double>::infinity())
        return "1e999";

    char text[32];
    const auto written = std::to_chars (std::begin (text), std::end (text), value, std::chars_format::scientific);
    return std::string (text, written.ptr);
}
} // namespace

juce::Result parse (const juce::String& text, juce::var& result)
{
    const auto* const bytes = text.toRawUTF8();

    if (! Utf8::isValid (reinterpret_cast<const juce::uint8*> (bytes), std::strlen (bytes)))
        return juce::Result::fail ("JSON text that is not UTF-8");

    std::string rewritten;
    const char* copiedUpTo = bytes;
    int depth = 0;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer();;)
    {
        const auto here = p;
        const auto c = p.getAndAdvance();

        if (c == 0)
            break;

        if (quote != 0)
        {
            if (c == '\\' && p.getAndAdvance() == 0)
                break;

            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNesting)
                return juce::Result::fail ("JSON nested deeper than " + juce::String (maxNesting) + " levels");
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (c == '-' || isDigit (c))
        {
            const auto firstDigit = c == '-' ? p.findEndOfWhitespace() : here;

            if (! isDigit (*firstDigit))
                return juce::Result::fail ("JSON number without digits after its minus sign");

            const auto number = readNumber (firstDigit);
            p = number.end;

            if (! number.fits)
            {
                rewritten.append (copiedUpTo, (const char*) firstDigit.getAddress());
                rewritten += asFloatingPoint (firstDigit, number.end);
                copiedUpTo = number.end.getAddress();
            }
        }
    }

    if (rewritten.empty())
        return juce::JSON::parse (text, result);

    rewritten += copiedUpTo;
    const auto* const start = rewritten.data();
    return juce::JSON::parse (juce::String (Text (start), Text (start + rewritten.size())), result);
}
} // namespace Json
