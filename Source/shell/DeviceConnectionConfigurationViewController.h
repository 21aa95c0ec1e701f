#pragma once

#include "model/Model.h"
#include "shell/DefaultDialogWindow.h"
#include "shell/DeviceConnectionConfigurationView.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>

// Runs the "Port Configuration" dialog: holds the six ports being chosen,
// keeps the system's MIDI input and output lists current while it exists,
// answers the port configuration view and shows it in a modal dialog window.
// When the dialog ends, however it ends, the requester's commit callback runs
// exactly once with one of three outcomes:
//
//   "Save"                      userCancelled false, the six chosen ports
//   "Use Autodiscovery"         userCancelled false, no configuration
//   anything else (Cancel, the  userCancelled true, no configuration
//   close button, Escape, the
//   window going away)
//
// The requester creates the controller in a std::shared_ptr, passes the stored
// configuration if there is one, calls presentModal once with a commit callback
// that holds a share of the controller, and lets its own share go. The
// controller, its view and its window then live until the commit callback has
// returned; dropping that callback is the last thing the controller does.
// Message thread only.
class DeviceConnectionConfigurationViewController : public DeviceConnectionConfigurationView::Delegate,
                                                    private juce::Timer
{
public:
    using OnCommitCallback =
        std::function<void (bool userCancelled, std::optional<Device::ConnectionConfiguration> config)>;

    // Who re-reads the port lists: the controller's own 1 Hz timer, or the
    // caller through timerCallback() (tests, tick by tick).
    enum class Refresh
    {
        everySecond,
        byCaller
    };

    explicit DeviceConnectionConfigurationViewController (Refresh refresh = Refresh::everySecond);
    ~DeviceConnectionConfigurationViewController() override;

    // The configuration the dialog starts from; both monitors must be present.
    void setConnectionConfiguration (Device::ConnectionConfiguration config);

    // Shows the dialog and returns at once; `onCommit` runs when it ends.
    void presentModal (OnCommitCallback onCommit);

    // One refresh: re-reads both port lists and refills the view when either changed.
    void timerCallback() override;

    //==========================================================================
    juce::StringArray deviceConnectionConfigurationViewDidRequestAvailableInputPorts() override;
    juce::StringArray deviceConnectionConfigurationViewDidRequestAvailableOutputPorts() override;
    int deviceConnectionConfigurationViewGetSelectionForPortType (
        DeviceConnectionConfigurationView::PortType portType) override;
    void deviceConnectionConfigurationViewSelectionDidChange (DeviceConnectionConfigurationView::PortType portType,
                                                              int portIndex) override;
    bool deviceConnectionConfigurationViewCanCommitConfiguration() override;
    void deviceConnectionConfigurationViewDidCommitConfiguration() override;
    void deviceConnectionConfigurationViewDidRequestCancel() override;
    void deviceConnectionConfigurationViewDidRequestDelete() override;

private:
    using PortType = DeviceConnectionConfigurationView::PortType;

    // The dialog's results. The framework ends a modal state with 0 when it
    // ends it by itself (the window hidden or deleted, every modal dialog
    // cancelled), so no button uses 0, and only "Save" gives savedResult.
    enum DialogResult
    {
        cancelledResult = DefaultDialogWindow::closeResult,
        autodiscoveryResult = 2,
        savedResult = 3
    };

    bool reloadAvailablePorts();
    void reloadDataIfNeeded();
    int getSelectionForPortType (PortType portType);
    void setSelectionForPortType (PortType portType, int portIndex);
    juce::MidiDeviceInfo& getDescriptorForPortType (PortType portType);
    static bool isInputPortType (PortType portType);

    void dialogDidClose (int result);
    void endDialog (DialogResult result);

    std::unique_ptr<DeviceConnectionConfigurationView> view;
    std::unique_ptr<juce::DialogWindow> window;
    OnCommitCallback onCommitCallback;
    Device::ConnectionConfiguration currentConfiguration;
    juce::Array<juce::MidiDeviceInfo> availableInputPorts;
    juce::Array<juce::MidiDeviceInfo> availableOutputPorts;
    bool needsReloadData = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceConnectionConfigurationViewController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceConnectionConfigurationViewController)
};
