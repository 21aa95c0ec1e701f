#pragma once

#include <juce_core/juce_core.h>

namespace Json
{
// Sets the property `key` of `object` to `value` when `object` holds a JSON
// object; anything else (void, a number, a text, an array) is left alone.
inline constexpr auto setElement = [] (juce::var& object, const juce::String& key, const juce::var& value)
{
    if (!object.isObject())
        return;

    if (auto* dynamicObject = object.getDynamicObject())
        dynamicObject->setProperty (key, value);
};
} // namespace Json
