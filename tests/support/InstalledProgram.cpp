/*
 * Searches each absolute PATH folder for an executable file named `program`. It succeeds on the
 * first match, or fails with a message naming the program and the install script.
 */
#include "InstalledProgram.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

::testing::AssertionResult isInstalled (const char* program)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        // Relative entries are skipped, since what they name would depend on the current working
        // directory.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (program);

        // A file that exists but cannot be executed does not count, so the search goes on.
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return ::testing::AssertionSuccess();
    }

    return ::testing::AssertionFailure() << program << " not found: run scripts/install-deps.sh --tests";
}
