#include "juce_hid.h"

#include <cstdio>

#include "hid/juce_hid.cpp"
