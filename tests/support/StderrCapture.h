#pragma once

#include <juce_core/juce_core.h>

// Captures what is written to standard error (the framework's debug logger
// writes its traces there) for as long as it lives.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();

    // Everything written so far; the capture goes on.
    juce::String text();
    juce::StringArray lines();

private:
    int savedFd = -1;
    juce::File file;
    JUCE_DECLARE_NON_COPYABLE (StderrCapture)
};
