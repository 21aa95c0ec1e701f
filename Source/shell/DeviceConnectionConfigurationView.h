#pragma once

#include "shell/SectionLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The spacing of the port configuration view's layout.
struct Margin
{
    int horizontal;
    int vertical;
};

// The content of the "Port Configuration" dialog: a selector for each of the
// six MIDI ports (the input and output of the management pair and of the two
// monitored pairs) and the buttons "Save", "Cancel" and "Use Autodiscovery".
// The view keeps no port data: the lists, the current choices and whether
// "Save" is enabled come from its delegate, and every choice and every button
// goes up to it. Without a delegate the selectors are empty and nothing is
// reported.
class DeviceConnectionConfigurationView : public juce::Component
{
public:
    // The six ports; inputs are even, outputs odd.
    enum PortType
    {
        controlInput = 0,
        controlOutput = 1,
        monitor1Input = 2,
        monitor1Output = 3,
        monitor2Input = 4,
        monitor2Output = 5
    };

    // A port index is a position in the delegate's list of that direction, or
    // -1 for no port. Both list queries must answer from the same lists that
    // the delegate resolves indexes in.
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual juce::StringArray deviceConnectionConfigurationViewDidRequestAvailableInputPorts() = 0;
        virtual juce::StringArray deviceConnectionConfigurationViewDidRequestAvailableOutputPorts() = 0;
        virtual int deviceConnectionConfigurationViewGetSelectionForPortType (PortType portType) = 0;
        virtual void deviceConnectionConfigurationViewSelectionDidChange (PortType portType, int portIndex) = 0;
        virtual bool deviceConnectionConfigurationViewCanCommitConfiguration() = 0;
        virtual void deviceConnectionConfigurationViewDidCommitConfiguration() = 0;
        virtual void deviceConnectionConfigurationViewDidRequestCancel() = 0;
        virtual void deviceConnectionConfigurationViewDidRequestDelete() = 0;
    };

    // Selector item ids: the placeholder ("No port selected", or "No ports
    // available" when the list is empty), and the first listed port.
    static constexpr int placeholderItemId = 99;
    static constexpr int firstPortItemId = 100;

    DeviceConnectionConfigurationView();
    ~DeviceConnectionConfigurationView() override;

    // Not owned; null detaches the view.
    void setDelegate (Delegate* newDelegate);

    // Refills the six selectors and the state of "Save" from the delegate. A
    // selector that showed an item before reports its final selection once,
    // later on the message thread, as a choice of the user's would be.
    void reloadData();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ComboBox& getSelectorForPortType (PortType portType);
    int getSelectionIndex (PortType portType);
    void portSelectionDidChange (PortType portType);
    void fillSelectors (const juce::StringArray& ports, std::initializer_list<PortType> portTypes);

    Delegate* delegate = nullptr;

    SectionLabel controlSectionLabel{ "Management Ports" };
    juce::Label controlInputPortLabel;
    juce::ComboBox controlInputPortSelector;
    juce::Label controlOutputPortLabel;
    juce::ComboBox controlOutputPortSelector;

    SectionLabel monitor1SectionLabel{ "USB MIDI 1 Ports" };
    juce::Label monitor1InputPortLabel;
    juce::ComboBox monitor1InputPortSelector;
    juce::Label monitor1OutputPortLabel;
    juce::ComboBox monitor1OutputPortSelector;

    SectionLabel monitor2SectionLabel{ "USB MIDI 2 Ports" };
    juce::Label monitor2InputPortLabel;
    juce::ComboBox monitor2InputPortSelector;
    juce::Label monitor2OutputPortLabel;
    juce::ComboBox monitor2OutputPortSelector;

    juce::TextButton okButton;
    juce::TextButton cancelButton;
    juce::TextButton deleteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceConnectionConfigurationView)
};
