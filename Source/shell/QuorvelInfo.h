#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header panel naming the device: the controller's mark, its model name,
// its serial number and its hardware revision.
class QuorvelInfo : public juce::Component
{
public:
    QuorvelInfo();
    ~QuorvelInfo() override;

    void setSerialNumber (juce::String serialNumber);
    void setHwRevision (juce::String hwRevision);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ImageComponent logoComponent;
    juce::Label labelModel;
    juce::Label labelSerial;
    juce::Label labelHwRevision;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelInfo)
};
