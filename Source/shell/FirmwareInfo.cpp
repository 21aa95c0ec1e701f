/*
 * Small panel that shows a firmware icon, the firmware version line, a status line in light green
 * and an update button. The owner sets the text and the button state, and learns of clicks through
 * onRequestUpdate.
 */
#include "FirmwareInfo.h"

#include "shell/PanelIcon.h"

FirmwareInfo::FirmwareInfo()
{
    PanelIcon::show (logoComponent, BinaryData::firmware_png, BinaryData::firmware_pngSize);
    addAndMakeVisible (logoComponent);

    PanelIcon::makeSmallPrint (labelStatus, juce::Colours::lightgreen);

    // With no onRequestUpdate set, a click does nothing.
    updateButton.onClick = [this]
    {
        if (onRequestUpdate)
            onRequestUpdate();
    };

    addAndMakeVisible (labelFirmware);
    addAndMakeVisible (updateButton);
}

FirmwareInfo::~FirmwareInfo() = default;

void FirmwareInfo::setFirmwareVersion (juce::String firmwareVersion)
{
    labelFirmware.setText ("Firmware " + firmwareVersion, juce::dontSendNotification);
}

void FirmwareInfo::setUpdateEnabled (bool shouldBeEnabled) { updateButton.setEnabled (shouldBeEnabled); }

void FirmwareInfo::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// Fixed positions: the icon sits at the left, and the text lines and the button fill the rest of
// the width from x = 50.
void FirmwareInfo::resized()
{
    const auto w = getWidth();
    logoComponent.setBounds (6, 5, 36, 36);
    labelFirmware.setBounds (50, 0, w - 50, 20);
    labelStatus.setBounds (50, 20, w - 50, 15);
    updateButton.setBounds (55, 26, 80, 20);
}
