#pragma once

#include "support/FdCapture.h"

#include <unistd.h>

// Captures what is written to standard output (the HID layer's device search
// goes there) for as long as it lives.
class StdoutCapture : public FdCapture
{
public:
    StdoutCapture() : FdCapture (stdout, STDOUT_FILENO) {}
};
