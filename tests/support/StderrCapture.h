#pragma once

#include "support/FdCapture.h"

#include <unistd.h>

// Captures what is written to standard error (the framework's debug logger
// writes its traces there) for as long as it lives.
class StderrCapture : public FdCapture
{
public:
    StderrCapture() : FdCapture (stderr, STDERR_FILENO) {}
};
