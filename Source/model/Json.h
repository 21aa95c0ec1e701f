#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

// The controller's JSON is read defensively: a missing key, a value of another
// kind or an index past the end of an array all read as void.
namespace Json
{
// Sets the property `key` of `object` to `value` when `object` holds a JSON
// object; anything else (void, a number, a text, an array) is left alone.
inline constexpr auto setElement = [] (juce::var& object, const juce::String& key, const juce::var& value)
{
    if (! object.isObject())
        return;

    if (auto* dynamicObject = object.getDynamicObject())
        dynamicObject->setProperty (key, value);
};

// The element at `index` of `array`; void when `array` is no array or too short.
inline juce::var element (const juce::var& array, int index)
{
    if (auto* elements = array.getArray())
        if (juce::isPositiveAndBelow (index, elements->size()))
            return elements->getReference (index);

    return {};
}

// The property `key` of `object`; void when `object` is no object or lacks it.
inline juce::var property (const juce::var& object, const char* key)
{
    return object.getProperty (juce::Identifier (key), juce::var());
}

// The number of elements of `array`; 0 when it is no array.
inline int size (const juce::var& array)
{
    if (auto* elements = array.getArray())
        return elements->size();

    return 0;
}

// The var's own conversion to int (a fraction is truncated, a text gives its
// leading integer, void gives 0), kept inside the int range.
inline int toInt (const juce::var& value)
{
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();

    if (value.isDouble())
    {
        const auto number = (double) value;

        if (std::isnan (number))
            return 0;

        return (int) juce::jlimit ((double) lowest, (double) highest, number);
    }

    if (value.isInt64())
        return (int) juce::jlimit ((juce::int64) lowest, (juce::int64) highest, (juce::int64) value);

    return (int) value;
}

// The deepest the controller's JSON is read: far beyond any of its answers
// (a preset nests about ten levels), far short of what would exhaust the
// stack of the framework's reader, which descends once per level.
constexpr int maxNesting = 256;

// juce::JSON::parse for text from outside. Before the framework's reader sees
// the text, what it cannot take safely is dealt with:
// - text that is not UTF-8 fails as text that is not JSON does (the controller
//   sends UTF-8, and its answers reach here with every broken sequence
//   replaced; the framework's reader could step past the end of a broken one);
// - so does text nested deeper than maxNesting;
// - so does a minus sign that no digit follows (after white space, which the
//   framework's reader allows there): that reader would take the character
//   after it for a digit, whatever it is, even the end of the text;
// - a number too large for the framework's reading (an integer part beyond the
//   64-bit range, or an exponent of ten digits or more, which it adds up in
//   integers that would overflow) is read as the floating-point number nearest
//   to it, as a number with a fraction is: 1e999 and beyond are infinite.
// Brackets, minus signs and digits inside strings (in double or single quotes,
// as the framework's reader takes them) do not count.
juce::Result parse (const juce::String& text, juce::var& result);

inline int intProperty (const juce::var& object, const char* key) { return toInt (property (object, key)); }

inline juce::String textProperty (const juce::var& object, const char* key)
{
    return property (object, key).toString();
}
} // namespace Json
