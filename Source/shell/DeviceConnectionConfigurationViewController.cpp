/*
 * Implements the dialog's controller. It owns the view, keeps copies of the system's MIDI input
 * and output lists, and edits a working configuration through the view's delegate calls.
 * presentModal attaches the controller as delegate, reads the ports, fills the view and shows a
 * DefaultDialogWindow whose close callback reaches dialogDidClose through a weak reference. The
 * timer, or the caller, re-reads the port lists and refills the view only when they changed.
 * Button presses end the modal state with a DialogResult, and dialogDidClose maps that result onto
 * the commit callback's arguments.
 */
#include "DeviceConnectionConfigurationViewController.h"

#include "device/MidiPortAccess.h"
#include "shell/DefaultDialogWindow.h"

namespace
{
// Goes to the debugger output through juce::Logger::outputDebugString.
void trace (const juce::String& text) { juce::Logger::outputDebugString (text); }

// Names are kept in port order, so an index into this list is also an index into the port array.
juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& ports)
{
    juce::StringArray names;

    for (const auto& port : ports)
        names.add (port.name);

    return names;
}

// A port counts as unset only when both its name and its identifier are empty; either one alone
// counts as chosen.
bool isEmpty (const juce::MidiDeviceInfo& port) { return port.name.isEmpty() && port.identifier.isEmpty(); }
} // namespace

DeviceConnectionConfigurationViewController::DeviceConnectionConfigurationViewController (Refresh refresh)
    : view (std::make_unique<DeviceConnectionConfigurationView>())
{
    // With Refresh::byCaller the timer never starts, and only explicit timerCallback() calls
    // refresh.
    if (refresh == Refresh::everySecond)
        startTimerHz (1);

    Device::ConnectionConfiguration empty;
    // Both monitors are given empty descriptors so that the assertion in
    // setConnectionConfiguration holds and getDescriptorForPortType can dereference them.
    empty.monitor1 = Device::ConnectionConfiguration::PortDescriptor{};
    empty.monitor2 = Device::ConnectionConfiguration::PortDescriptor{};
    setConnectionConfiguration (empty);
}

// Only a controller whose commit callback holds no share of it can go while its
// dialog is open; the dialog then ends as cancelled.
DeviceConnectionConfigurationViewController::~DeviceConnectionConfigurationViewController()
{
    // Stops ticks and view callbacks from reaching this object while it is being destroyed.
    stopTimer();
    view->setDelegate (nullptr);

    // The callback is taken out before the window goes, so anything the window's teardown triggers
    // in dialogDidClose finds no callback. The callback then runs only once, here.
    const auto onCommit = std::move (onCommitCallback);
    onCommitCallback = nullptr;
    window = nullptr;

    if (onCommit)
        onCommit (true, std::nullopt);
}

void DeviceConnectionConfigurationViewController::setConnectionConfiguration (Device::ConnectionConfiguration config)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (config.monitor1.has_value() && config.monitor2.has_value());
    currentConfiguration = std::move (config);
}

void DeviceConnectionConfigurationViewController::presentModal (OnCommitCallback onCommit)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // One dialog per controller.
    jassert (window == nullptr);
    // In release builds a second call is ignored too, and its callback is never run.
    if (window != nullptr)
        return;

    // Stored before the dialog exists, so any way the dialog ends finds it.
    onCommitCallback = std::move (onCommit);
    view->setDelegate (this);
    // The result is ignored because a reload is forced just below.
    reloadAvailablePorts();

    // A refresh before this point filled the view without a delegate.
    needsReloadData = true;
    reloadDataIfNeeded();

    // If the controller is gone when the window closes, the weak reference is null and the close
    // is dropped.
    const juce::WeakReference<DeviceConnectionConfigurationViewController> controller (this);
    auto dialog = std::make_unique<DefaultDialogWindow> ("Port Configuration",
                                                         view.get(),
                                                         [controller] (int result)
                                                         {
                                                             if (auto* c = controller.get())
                                                                 c->dialogDidClose (result);
                                                         });
    dialog->presentAsync();
    // Kept so that endDialog can end the modal state from a button press.
    window = std::move (dialog);
}

void DeviceConnectionConfigurationViewController::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    needsReloadData = reloadAvailablePorts();
    reloadDataIfNeeded();
}

bool DeviceConnectionConfigurationViewController::reloadAvailablePorts()
{
    // Copies kept for comparison. Array inequality compares element by element, so a port added,
    // removed, renamed, re-identified or reordered counts as a change.
    const auto previousInputs = availableInputPorts;
    const auto previousOutputs = availableOutputPorts;

    auto& ports = MidiPortAccess::get();
    availableInputPorts = ports.getAvailableInputs();
    availableOutputPorts = ports.getAvailableOutputs();

    return availableInputPorts != previousInputs || availableOutputPorts != previousOutputs;
}

void DeviceConnectionConfigurationViewController::reloadDataIfNeeded()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (needsReloadData)
        view->reloadData();

    // Cleared whether or not a reload happened.
    needsReloadData = false;
}

//==============================================================================
juce::StringArray
DeviceConnectionConfigurationViewController::deviceConnectionConfigurationViewDidRequestAvailableInputPorts()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return namesOf (availableInputPorts);
}

juce::StringArray
DeviceConnectionConfigurationViewController::deviceConnectionConfigurationViewDidRequestAvailableOutputPorts()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return namesOf (availableOutputPorts);
}

int DeviceConnectionConfigurationViewController::deviceConnectionConfigurationViewGetSelectionForPortType (
    PortType portType)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return getSelectionForPortType (portType);
}

void DeviceConnectionConfigurationViewController::deviceConnectionConfigurationViewSelectionDidChange (
    PortType portType, int portIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD
    setSelectionForPortType (portType, portIndex);
}

// Whether the chosen ports are among the listed ones does not matter: a
// configuration may name ports that are absent just now.
bool DeviceConnectionConfigurationViewController::deviceConnectionConfigurationViewCanCommitConfiguration()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (availableInputPorts.isEmpty() || availableOutputPorts.isEmpty())
        return false;

    // Each of the six ports must be set; one unset port disables "Save".
    for (const auto portType : { PortType::controlInput,
                                 PortType::controlOutput,
                                 PortType::monitor1Input,
                                 PortType::monitor1Output,
                                 PortType::monitor2Input,
                                 PortType::monitor2Output })
        if (isEmpty (getDescriptorForPortType (portType)))
            return false;

    return true;
}

void DeviceConnectionConfigurationViewController::deviceConnectionConfigurationViewDidCommitConfiguration()
{
    JUCE_ASSERT_MESSAGE_THREAD
    endDialog (savedResult);
}

void DeviceConnectionConfigurationViewController::deviceConnectionConfigurationViewDidRequestCancel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    endDialog (cancelledResult);
}

void DeviceConnectionConfigurationViewController::deviceConnectionConfigurationViewDidRequestDelete()
{
    JUCE_ASSERT_MESSAGE_THREAD
    endDialog (autodiscoveryResult);
}

void DeviceConnectionConfigurationViewController::endDialog (DialogResult result)
{
    // With no window open, a press is ignored.
    if (window != nullptr)
        window->exitModalState (result);
}

//==============================================================================
// A stored port whose identifier has changed is still found by its name; it
// keeps the stored identifier until its selector reports a choice.
int DeviceConnectionConfigurationViewController::getSelectionForPortType (PortType portType)
{
    const auto& ports = isInputPortType (portType) ? availableInputPorts : availableOutputPorts;
    const auto& descriptor = getDescriptorForPortType (portType);

    // The identifier is tried first and the name second. Worked example: a stored port whose name
    // is listed at index 0 under a new identifier fails the first loop and returns 0 from the
    // second.
    if (descriptor.identifier.isNotEmpty())
        for (int i = 0; i < ports.size(); ++i)
            if (ports.getReference (i).identifier == descriptor.identifier)
                return i;

    if (descriptor.name.isNotEmpty())
        for (int i = 0; i < ports.size(); ++i)
            if (ports.getReference (i).name == descriptor.name)
                return i;

    // -1 makes the view show the placeholder, id 99.
    return -1;
}

// "No port selected" leaves the port as it was: a chosen port cannot be
// emptied here, only the whole choice dropped with "Use Autodiscovery".
void DeviceConnectionConfigurationViewController::setSelectionForPortType (PortType portType, int portIndex)
{
    const auto& ports = isInputPortType (portType) ? availableInputPorts : availableOutputPorts;

    // Rejects negative indexes and indexes at or past the end. With 3 ports, -1 (the placeholder)
    // and 3 are both rejected, and the stored port is left unchanged.
    if (! juce::isPositiveAndBelow (portIndex, ports.size()))
    {
        trace ("invalid port index: " + juce::String (portIndex));
        return;
    }

    // The whole device info is copied, so both the name and the identifier replace the stored
    // ones.
    const auto port = ports[portIndex];
    getDescriptorForPortType (portType) = port;
    trace ("portType: " + juce::String ((int) portType) + " port: " + port.name + " (" + port.identifier + ")");
}

// Returns a reference into the working configuration, so assignments through it edit that
// configuration directly. The monitor entries are dereferenced on the assumption, asserted on
// entry, that they are present.
juce::MidiDeviceInfo& DeviceConnectionConfigurationViewController::getDescriptorForPortType (PortType portType)
{
    switch (portType)
    {
        case PortType::controlInput: return currentConfiguration.control.inputPort;
        case PortType::controlOutput: return currentConfiguration.control.outputPort;
        case PortType::monitor1Input: return currentConfiguration.monitor1->inputPort;
        case PortType::monitor1Output: return currentConfiguration.monitor1->outputPort;
        case PortType::monitor2Input: return currentConfiguration.monitor2->inputPort;
        case PortType::monitor2Output: break;
    }

    jassert (portType == PortType::monitor2Output);
    return currentConfiguration.monitor2->outputPort;
}

bool DeviceConnectionConfigurationViewController::isInputPortType (PortType portType)
{
    return portType == PortType::controlInput || portType == PortType::monitor1Input
        || portType == PortType::monitor2Input;
}

//==============================================================================
// The framework calls this once the window has left its modal state, and
// deletes the window after it returns. The commit callback may hold the last
// share of this controller, so dropping it comes last and nothing touches the
// controller after that.
void DeviceConnectionConfigurationViewController::dialogDidClose (int result)
{
    // Detached first, so a selector notification still queued from an earlier refill no longer
    // reaches the controller.
    view->setDelegate (nullptr);

    const auto onCommit = std::move (onCommitCallback);
    onCommitCallback = nullptr;

    if (onCommit)
    {
        // savedResult hands over the working configuration, autodiscoveryResult hands over none
        // without cancelling, and every other result (closeResult, or 0 from the framework)
        // reports a cancellation.
        if (result == savedResult)
            onCommit (false, currentConfiguration);
        else if (result == autodiscoveryResult)
            onCommit (false, std::nullopt);
        else
            onCommit (true, std::nullopt);
    }

    // Shown with delete-when-dismissed, the window is the framework's from here
    // on: it deletes it once this has returned.
    [[maybe_unused]] auto* handedToFramework = window.release();
}
