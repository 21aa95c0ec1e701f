#pragma once

#include <juce_core/juce_core.h>

// Captures what is written to standard output (the HID layer's device search
// goes there) for as long as it lives.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();

    // Everything written so far; the capture goes on.
    juce::String text();

private:
    int savedFd = -1;
    juce::File file;
    JUCE_DECLARE_NON_COPYABLE (StdoutCapture)
};
