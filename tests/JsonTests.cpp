#include "model/Json.h"

#include <gtest/gtest.h>

TEST (JsonSetElement, SetsAndReplacesThePropertyOfAnObject)
{
    juce::var object (new juce::DynamicObject());

    Json::setElement (object, "name", "Lead");
    Json::setElement (object, "slot", 7);
    Json::setElement (object, "name", "Bass");

    EXPECT_EQ (object["name"].toString(), "Bass");
    EXPECT_EQ ((int) object["slot"], 7);
    EXPECT_EQ (object.getDynamicObject()->getProperties().size(), 2);
}

TEST (JsonSetElement, LeavesEverythingButAnObjectUnchanged)
{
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
        const auto before = juce::JSON::toString (value, true);

        Json::setElement (value, "name", "Lead");

        EXPECT_EQ (juce::JSON::toString (value, true), before);
        EXPECT_FALSE (value.hasProperty ("name"));
    }
}
