/*
 * Lays out the current-preset panel and keeps its free-memory text and bar in step: setRamFree
 * shows both for a positive percentage, and otherwise clears the text and hides the bar.
 */
#include "PresetInfo.h"

#include "shell/PanelIcon.h"

PresetInfo::PresetInfo()
{
    PanelIcon::show (logoComponent, BinaryData::preset_png, BinaryData::preset_pngSize);

    presetName.setText ("No preset", juce::dontSendNotification);
    presetName.setJustificationType (juce::Justification::centredLeft);
    PanelIcon::makeSmallPrint (freeRam, juce::Colours::lightslategrey);

    ramUsage.setSliderStyle (juce::Slider::LinearBar);
    ramUsage.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    ramUsage.setRange (0.0, 100.0);

    // Set on the default look-and-feel (the panel has no parent yet): every
    // slider of the application draws its track in orange.
    getLookAndFeel().setColour (juce::Slider::trackColourId, juce::Colours::orange);

    addAndMakeVisible (logoComponent);
    addAndMakeVisible (presetName);
    addAndMakeVisible (freeRam);
    // Added hidden: the bar appears only once a positive free-RAM value arrives.
    addChildComponent (ramUsage);
}

PresetInfo::~PresetInfo() = default;

void PresetInfo::setPresetName (juce::String name) { presetName.setText (name, juce::dontSendNotification); }

void PresetInfo::setRamFree (int newRamFree)
{
    if (newRamFree > 0)
    {
        freeRam.setText (juce::String (newRamFree) + "% free RAM", juce::dontSendNotification);
        // The bar shows the used share: 30 free gives the text "30% free RAM" and a bar value of
        // 70.
        ramUsage.setValue (100 - newRamFree);
        ramUsage.setVisible (true);
    }
    else
    {
        freeRam.setText ({}, juce::dontSendNotification);
        ramUsage.setVisible (false);
    }
}

void PresetInfo::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PresetInfo::resized()
{
    const auto w = getWidth();
    logoComponent.setBounds (8, 5, 32, 32);
    presetName.setBounds (50, 0, w - 50, 20);
    freeRam.setBounds (50, 20, w - 50, 15);
    // The bar sits below the free-RAM text, a fixed 80 by 8.
    ramUsage.setBounds (55, 38, 80, 8);
}
