#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The header panel of the controller's firmware: its version and "Update...",
// which stays visible and is enabled only while an update can be started.
class FirmwareInfo : public juce::Component
{
public:
    FirmwareInfo();
    ~FirmwareInfo() override;

    // Shows "Firmware " followed by `firmwareVersion`.
    void setFirmwareVersion (juce::String firmwareVersion);
    void setUpdateEnabled (bool shouldBeEnabled);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // "Update..." was clicked.
    std::function<void()> onRequestUpdate;

private:
    juce::ImageComponent logoComponent;
    juce::Label labelFirmware;
    // Laid out for a line under the version, but not shown.
    juce::Label labelStatus;
    juce::TextButton updateButton{ "Update..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareInfo)
};
