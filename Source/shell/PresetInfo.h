#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header panel of the controller's current preset: its name and the
// controller's free memory, as text and as a bar of the used share.
class PresetInfo : public juce::Component
{
public:
    PresetInfo();
    ~PresetInfo() override;

    void setPresetName (juce::String name);
    // `newRamFree` in percent; 0 or less means unknown: no text, no bar.
    void setRamFree (int newRamFree);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ImageComponent logoComponent;
    juce::Label presetName;
    juce::Label freeRam;
    juce::Slider ramUsage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetInfo)
};
