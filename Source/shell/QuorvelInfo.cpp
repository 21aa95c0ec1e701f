/*
 * Sets up the device panel: a 33-pixel icon on the left and three stacked labels beside it, the
 * model name fixed, the serial number and hardware revision set by the owner.
 */
#include "QuorvelInfo.h"

#include "shell/PanelIcon.h"

QuorvelInfo::QuorvelInfo()
{
    PanelIcon::show (logoComponent, BinaryData::q1_png, BinaryData::q1_pngSize);
    addAndMakeVisible (logoComponent);

    labelModel.setText ("Quorvel One", juce::dontSendNotification);
    PanelIcon::makeSmallPrint (labelSerial, juce::Colours::lightslategrey);
    // Shown until setHwRevision replaces it; the serial label starts empty.
    labelHwRevision.setText ("HW version 2.3", juce::dontSendNotification);
    PanelIcon::makeSmallPrint (labelHwRevision, juce::Colours::lightslategrey);

    addAndMakeVisible (labelModel);
    addAndMakeVisible (labelSerial);
    addAndMakeVisible (labelHwRevision);
}

QuorvelInfo::~QuorvelInfo() = default;

void QuorvelInfo::setSerialNumber (juce::String serialNumber)
{
    labelSerial.setText (serialNumber, juce::dontSendNotification);
}

void QuorvelInfo::setHwRevision (juce::String hwRevision)
{
    labelHwRevision.setText (hwRevision, juce::dontSendNotification);
}

void QuorvelInfo::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void QuorvelInfo::resized()
{
    const auto w = getWidth();
    logoComponent.setBounds (8, 5, 33, 33);
    // Rows of 20, 15 and 15 pixels from the top, starting 45 pixels in to clear the icon.
    labelModel.setBounds (45, 0, w - 45, 20);
    labelSerial.setBounds (45, 20, w - 45, 15);
    labelHwRevision.setBounds (45, 35, w - 45, 15);
}
