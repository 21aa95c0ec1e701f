/*
 * Starts the application, with QuorvelOne as its JUCE application class.
 */
#include "shell/QuorvelOne.h"

START_JUCE_APPLICATION (QuorvelOne)
