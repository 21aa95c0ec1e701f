#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

// Captures what is written to one of the process's standard streams for as
// long as it lives: the stream's descriptor points at a temporary file, and
// goes back to where it pointed before when the capture ends. A sanitizer's
// report raised meanwhile still reaches the standard error that was there.
class FdCapture
{
public:
    FdCapture (std::FILE* stream, int fd);
    ~FdCapture();

    // Everything written so far; the capture goes on.
    juce::String text();

    // The lines written so far, without the empty ones.
    juce::StringArray lines();

private:
    std::FILE* const stream;
    const int capturedFd;
    int savedFd = -1;
    juce::File file;
    JUCE_DECLARE_NON_COPYABLE (FdCapture)
};
