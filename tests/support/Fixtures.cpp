/*
 * Reads a fixture's text, resolved against the fixtures directory set at build time.
 */
#include "support/Fixtures.h"

juce::String loadFixture (const juce::String& relativePath)
{
    return juce::File (QUORVEL_FIXTURES_DIR).getChildFile (relativePath).loadFileAsString();
}
