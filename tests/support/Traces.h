#pragma once

#include "support/StderrCapture.h"

// The application's own trace lines among what was captured from standard
// error: without the USB HID layer's lines (they begin with blanks) and the
// framework's banner.
juce::StringArray applicationTraces (StderrCapture& capture);
juce::StringArray applicationTraces (const juce::String& captured);
