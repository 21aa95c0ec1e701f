#include "TestOutput.h"

juce::File TestOutput::getFolder()
{
    // The guest's results share; outside the machine, the build's own folder.
    const juce::File results ("/results");
    auto folder = results.isDirectory() ? results.getChildFile ("test-output") : juce::File (QUORVEL_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}
