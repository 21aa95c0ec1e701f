/*
 * Builds a text button whose component name and caption are the same text.
 */
#include "views/ActionButton.h"

ActionButton::ActionButton (const juce::String& name) : juce::TextButton (name) {}

ActionButton::~ActionButton() = default;
