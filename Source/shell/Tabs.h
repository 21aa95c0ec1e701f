#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's pages, tab bar at the top: "Logs", "MIDI", "Preset" and
// "Snapshots" in this order (the main component adds them). Every change of
// the page shown sends one change message to its listeners.
class Tabs : public juce::TabbedComponent, public juce::ChangeBroadcaster
{
public:
    static constexpr int tabIndexLogs = 0;
    static constexpr int tabIndexMidi = 1;
    static constexpr int tabIndexPreset = 2;
    static constexpr int tabIndexSnapshots = 3;

    Tabs();
    ~Tabs() override;

    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tabs)
};
