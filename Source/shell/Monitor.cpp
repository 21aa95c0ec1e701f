/*
 * Builds the connection-status panel: the USB icon, a status label and the Configure button at
 * fixed positions; a click reaches the owner only through onRequestConfigure.
 */
#include "Monitor.h"

#include "shell/PanelIcon.h"

Monitor::Monitor()
{
    PanelIcon::show (logoComponent, BinaryData::usb_png, BinaryData::usb_pngSize);

    configureButton.onClick = [this]
    {
        // An unset callback leaves the click without effect instead of calling an empty
        // std::function, which would throw.
        if (onRequestConfigure)
            onRequestConfigure();
    };

    addAndMakeVisible (logoComponent);
    addAndMakeVisible (labelStatus);
    addAndMakeVisible (configureButton);
}

Monitor::~Monitor() = default;

void Monitor::setConnectionStatusName (juce::String connectionStatusName)
{
    labelStatus.setText (connectionStatusName, juce::dontSendNotification);
}

void Monitor::setConfigureEnabled (bool shouldBeEnabled) { configureButton.setVisible (shouldBeEnabled); }

void Monitor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void Monitor::resized()
{
    logoComponent.setBounds (6, 5, 32, 32);
    labelStatus.setBounds (47, 3, getWidth() - 47, 15);
    configureButton.setBounds (52, 26, 80, 20);
}
