/*
 * Sends one change message to listeners each time the shown page changes.
 */
#include "Tabs.h"

Tabs::Tabs() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop) {}

Tabs::~Tabs() = default;

void Tabs::currentTabChanged (int, const juce::String&) { sendChangeMessage(); }
