#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The connection-status panel of the header (not the MIDI monitor, which is
// MidiView): the USB symbol, the status text and "Configure...", which is shown
// only while the ports may be chosen.
class Monitor : public juce::Component
{
public:
    Monitor();
    ~Monitor() override;

    void setConnectionStatusName (juce::String connectionStatusName);
    // Shows or hides "Configure..."; the button is never merely disabled.
    void setConfigureEnabled (bool shouldBeEnabled);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // "Configure..." was clicked.
    std::function<void()> onRequestConfigure;

private:
    juce::ImageComponent logoComponent;
    juce::Label labelStatus;
    juce::TextButton configureButton{ "Configure..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Monitor)
};
