/*
 * Builds and lays out the port configuration panel and translates between its six combo boxes and
 * the delegate's port indexes. The constructor wires each selector's change callback to
 * portSelectionDidChange, which reports the new index and asks again whether "Save" may be
 * enabled. reloadData pulls both port lists from the delegate and hands them to fillSelectors,
 * which rebuilds each box around a placeholder item and the delegate's current selection. A
 * selector item id is a port index shifted by firstPortItemId, so every conversion in either
 * direction goes through that offset.
 */
#include "DeviceConnectionConfigurationView.h"

namespace
{
// Layout sizes in pixels: resized() stacks three sections, each a caption and two rows, and puts a
// button strip along the bottom.
constexpr Margin margin{ 10, 10 };
constexpr int labelColumnWidth = 120;
constexpr int rowHeight = 46;
constexpr int captionHeight = 20;
constexpr int buttonHeight = 30;
constexpr int buttonWidth = 90;
constexpr int autodiscoveryButtonWidth = 180;
} // namespace

DeviceConnectionConfigurationView::DeviceConnectionConfigurationView()
{
    const auto setUpLabel = [] (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain));
        // Right-justified so the label text sits against the selector column beside it.
        label.setJustificationType (juce::Justification::centredRight);
    };

    for (auto* label : { &controlInputPortLabel, &monitor1InputPortLabel, &monitor2InputPortLabel })
        setUpLabel (*label, "Input");

    for (auto* label : { &controlOutputPortLabel, &monitor1OutputPortLabel, &monitor2OutputPortLabel })
        setUpLabel (*label, "Output");

    okButton.setButtonText ("Save");
    okButton.setEnabled (false);
    cancelButton.setButtonText ("Cancel");
    deleteButton.setButtonText ("Use Autodiscovery");

    for (auto* child : std::initializer_list<juce::Component*>{ &controlSectionLabel,
                                                                &controlInputPortLabel,
                                                                &controlInputPortSelector,
                                                                &controlOutputPortLabel,
                                                                &controlOutputPortSelector,
                                                                &monitor1SectionLabel,
                                                                &monitor1InputPortLabel,
                                                                &monitor1InputPortSelector,
                                                                &monitor1OutputPortLabel,
                                                                &monitor1OutputPortSelector,
                                                                &monitor2SectionLabel,
                                                                &monitor2InputPortLabel,
                                                                &monitor2InputPortSelector,
                                                                &monitor2OutputPortLabel,
                                                                &monitor2OutputPortSelector,
                                                                &okButton,
                                                                &cancelButton,
                                                                &deleteButton })
        addAndMakeVisible (child);

    // portType is captured by value, so each selector's callback reports its own port and not the
    // last one in the loop.
    for (const auto portType :
         { controlInput, controlOutput, monitor1Input, monitor1Output, monitor2Input, monitor2Output })
        getSelectorForPortType (portType).onChange = [this, portType] { portSelectionDidChange (portType); };

    // Without a delegate the three buttons do nothing.
    okButton.onClick = [this]
    {
        if (delegate != nullptr)
            delegate->deviceConnectionConfigurationViewDidCommitConfiguration();
    };
    cancelButton.onClick = [this]
    {
        if (delegate != nullptr)
            delegate->deviceConnectionConfigurationViewDidRequestCancel();
    };
    deleteButton.onClick = [this]
    {
        if (delegate != nullptr)
            delegate->deviceConnectionConfigurationViewDidRequestDelete();
    };

    setSize (450, 480);
}

DeviceConnectionConfigurationView::~DeviceConnectionConfigurationView() = default;

void DeviceConnectionConfigurationView::setDelegate (Delegate* newDelegate) { delegate = newDelegate; }

void DeviceConnectionConfigurationView::reloadData()
{
    juce::StringArray inputs, outputs;

    // Without a delegate both lists stay empty, so every selector shows the disabled placeholder
    // and "Save" is disabled.
    if (delegate != nullptr)
    {
        inputs = delegate->deviceConnectionConfigurationViewDidRequestAvailableInputPorts();
        outputs = delegate->deviceConnectionConfigurationViewDidRequestAvailableOutputPorts();
    }

    // Inputs and outputs are filled from separate lists because the delegate's indexes count
    // within one direction only.
    fillSelectors (inputs, { controlInput, monitor1Input, monitor2Input });
    fillSelectors (outputs, { controlOutput, monitor1Output, monitor2Output });

    // "Save" is evaluated again after the refill, since the lists it depends on may have changed.
    okButton.setEnabled (delegate != nullptr && delegate->deviceConnectionConfigurationViewCanCommitConfiguration());
}

// Clearing notifies asynchronously, so a selector that showed an item reports
// whatever it shows when the notification arrives: the selection set here.
void DeviceConnectionConfigurationView::fillSelectors (const juce::StringArray& ports,
                                                       std::initializer_list<PortType> portTypes)
{
    for (const auto portType : portTypes)
    {
        auto& selector = getSelectorForPortType (portType);

        // An empty list never asks the delegate for a selection, which is why this branch is the
        // one that runs when no delegate is set.
        if (ports.isEmpty())
        {
            selector.clear (juce::sendNotificationAsync);
            selector.addItem ("No ports available", placeholderItemId);
            selector.setEnabled (false);
            selector.setSelectedId (placeholderItemId, juce::dontSendNotification);
            continue;
        }

        // Worked example: a selection of -1 gives id 99, the placeholder; a selection of 2 gives
        // id 102, the third listed port.
        const auto itemId =
            delegate->deviceConnectionConfigurationViewGetSelectionForPortType (portType) + firstPortItemId;

        selector.clear (juce::sendNotificationAsync);
        selector.addItem ("No port selected", placeholderItemId);
        // The separator has no id, so it can never be selected.
        selector.addSeparator();
        // Ports get consecutive ids from firstPortItemId upward, so port i has id 100 + i.
        selector.addItemList (ports, firstPortItemId);
        selector.setEnabled (true);
        // Set without notification so the delegate's own choice does not come straight back to it
        // as a change.
        selector.setSelectedId (itemId, juce::dontSendNotification);
    }
}

void DeviceConnectionConfigurationView::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void DeviceConnectionConfigurationView::resized()
{
    const auto area =
        getLocalBounds().reduced (margin.horizontal, margin.vertical).reduced (margin.horizontal, margin.vertical);
    auto labelColumn = area.withWidth (labelColumnWidth);
    // Two columns: labels take the left 120 pixels and selectors take the rest of the inset area.
    auto selectorColumn = area.withTrimmedLeft (labelColumnWidth);

    struct Section
    {
        SectionLabel& caption;
        juce::Label& inputLabel;
        juce::ComboBox& inputSelector;
        juce::Label& outputLabel;
        juce::ComboBox& outputSelector;
    };

    const Section sections[] = {
        { controlSectionLabel,
          controlInputPortLabel,
          controlInputPortSelector,
          controlOutputPortLabel,
          controlOutputPortSelector },
        { monitor1SectionLabel,
          monitor1InputPortLabel,
          monitor1InputPortSelector,
          monitor1OutputPortLabel,
          monitor1OutputPortSelector },
        { monitor2SectionLabel,
          monitor2InputPortLabel,
          monitor2InputPortSelector,
          monitor2OutputPortLabel,
          monitor2OutputPortSelector },
    };

    for (const auto& section : sections)
    {
        // The caption spans both columns. Both columns then advance by the same amount, which
        // keeps each label level with its selector.
        section.caption.setBounds (area.getX(), labelColumn.getY() + margin.vertical, area.getWidth(), captionHeight);
        labelColumn.removeFromTop (captionHeight + margin.vertical);
        selectorColumn.removeFromTop (captionHeight + margin.vertical);

        // Each row is 46 tall. The label is inset on all sides, while the selector is inset only
        // vertically so it keeps the full column width; both end up 46 - 2 * 10 = 26 high.
        section.inputLabel.setBounds (
            labelColumn.removeFromTop (rowHeight).reduced (margin.horizontal, margin.vertical));
        section.inputSelector.setBounds (selectorColumn.removeFromTop (rowHeight).reduced (0, margin.vertical));
        section.outputLabel.setBounds (
            labelColumn.removeFromTop (rowHeight).reduced (margin.horizontal, margin.vertical));
        section.outputSelector.setBounds (selectorColumn.removeFromTop (rowHeight).reduced (0, margin.vertical));
    }

    // A buttonHeight-tall strip at the bottom of the area, lifted by one vertical margin.
    auto buttonStrip = area.withTop (area.getBottom() - buttonHeight).translated (0, -margin.vertical);
    // "Save" sits at the far right. "Cancel" sits to its left and is narrowed by the horizontal
    // inset to 70. "Use Autodiscovery" sits at the left end.
    okButton.setBounds (buttonStrip.removeFromRight (buttonWidth));
    cancelButton.setBounds (buttonStrip.removeFromRight (buttonWidth).reduced (margin.horizontal, 0));
    deleteButton.setBounds (buttonStrip.removeFromLeft (autodiscoveryButtonWidth));
}

juce::ComboBox& DeviceConnectionConfigurationView::getSelectorForPortType (PortType portType)
{
    switch (portType)
    {
        case controlInput: return controlInputPortSelector;
        case controlOutput: return controlOutputPortSelector;
        case monitor1Input: return monitor1InputPortSelector;
        case monitor1Output: return monitor1OutputPortSelector;
        case monitor2Input: return monitor2InputPortSelector;
        // monitor2Output leaves the switch, so every path ends in a return. The assertion catches
        // values outside the enum in debug builds.
        case monitor2Output: break;
    }

    jassert (portType == monitor2Output);
    return monitor2OutputPortSelector;
}

int DeviceConnectionConfigurationView::getSelectionIndex (PortType portType)
{
    // getSelectedId gives 0 when nothing is selected. Worked mapping: 0 gives -1, 99 (placeholder)
    // gives 99 - 100 = -1, 100 gives 0, and 103 gives 3.
    const auto itemId = getSelectorForPortType (portType).getSelectedId();
    return itemId == 0 ? -1 : itemId - firstPortItemId;
}

// Reached from each selector's onChange, including the asynchronous notifications queued by
// clear() in fillSelectors.
void DeviceConnectionConfigurationView::portSelectionDidChange (PortType portType)
{
    if (delegate == nullptr)
        return;

    delegate->deviceConnectionConfigurationViewSelectionDidChange (portType, getSelectionIndex (portType));
    // Checked after the report because the delegate's answer can depend on the port just chosen.
    okButton.setEnabled (delegate->deviceConnectionConfigurationViewCanCommitConfiguration());
}
