#include "Traces.h"

#include <regex>

juce::StringArray applicationTraces (StderrCapture& capture) { return applicationTraces (capture.text()); }

juce::StringArray applicationTraces (const juce::String& captured)
{
    static const std::regex displayError ("ERROR: X returned [^\\n]*? for operation X_[A-Za-z]+");
    const auto text = std::regex_replace (captured.toStdString(), displayError, "");

    juce::StringArray lines, result;
    lines.addLines (juce::String (text));

    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith (" ") && ! line.startsWith ("JUCE v"))
            result.add (line);

    return result;
}
