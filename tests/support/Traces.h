#pragma once

#include "support/StderrCapture.h"

// The application's own trace lines among what was captured from standard
// error: without the USB HID layer's lines (they begin with blanks), the
// framework's banner, and the complaints of a display server without a window
// manager, which the message thread may write in the middle of another
// thread's line.
juce::StringArray applicationTraces (StderrCapture& capture);
juce::StringArray applicationTraces (const juce::String& captured);
