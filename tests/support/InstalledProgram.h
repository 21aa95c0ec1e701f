#pragma once

#include <gtest/gtest.h>

// Whether `program` can be started by its name from the PATH. The tests that
// start outside programs check it first, so that a machine set up without them
// says what is missing and where it comes from instead of failing later at a
// click or a window that never shows:
//
//   ASSERT_TRUE (isInstalled ("xdotool"));   // "xdotool not found: run scripts/install-deps.sh --tests"
::testing::AssertionResult isInstalled (const char* program);
