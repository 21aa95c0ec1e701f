#include "Traces.h"

juce::StringArray applicationTraces (StderrCapture& capture) { return applicationTraces (capture.text()); }

// Keeps non-empty lines in their order, dropping those that begin with a space or with "JUCE v".
juce::StringArray applicationTraces (const juce::String& captured)
{
    juce::StringArray lines, result;
    lines.addLines (captured);

    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith (" ") && ! line.startsWith ("JUCE v"))
            result.add (line);

    return result;
}
