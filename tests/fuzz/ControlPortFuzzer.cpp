// The controller's control port: any bytes, cut into MIDI messages, arrive on
// the control input of a connected device controller on a state tree of its
// own and go the whole way the application takes them: the link's recognition,
// the three answer parsers, the preset and snapshot documents, events and
// unknown messages. Afterwards the tree must still be consistent and must
// still make a saved-state file.

#include "device/DeviceController.h"
#include "fuzz/support/DirectMidiPorts.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/MidiByteStream.h"
#include "model/PresetModel.h"
#include "model/SnapshotModel.h"
#include "shell/LogMessage.h"

#include <set>
#include <utility>

namespace
{
// What the main window does with what the controller sends.
struct Documents : DeviceController::Delegate, juce::ActionListener
{
    void deviceControllerDidReceivePreset (juce::uint32, const juce::String& response) override
    {
        preset.importJson (response);
    }

    void deviceControllerDidReceiveSnapshotList (juce::uint32, const juce::String& response) override
    {
        snapshots.importJson (response);
    }

    // The log page's line, as the application makes it, split as the page shows it.
    void deviceControllerDidReceiveSystemCall (juce::uint32 ts, const juce::String& response) override
    {
        const LogMessage line (juce::String (ts) + " " + response);
        FUZZ_CHECK (line.getMessage() == response);
        logLines.add (response);
    }

    void
    deviceControllerDidReceiveNonControlMessage (juce::uint32, const juce::String&, const juce::MidiMessage&) override
    {
        ++monitorMessages;
    }

    void actionListenerCallback (const juce::String& message) override { actions.add (message); }

    Model::Preset preset;
    Model::Snapshot snapshots;
    juce::StringArray logLines, actions;
    int monitorMessages = 0;
};

void checkDevice (const Device& device)
{
    using Status = Device::ConnectionStatus;
    const auto status = device.getConnectionStatus();
    FUZZ_CHECK (status == Status::Connecting || status == Status::NormalMode);

    // The device-info answer sets and removes its four properties together.
    const auto identity = device.getModelId().has_value();
    FUZZ_CHECK (device.getSerialNumber().has_value() == identity);
    FUZZ_CHECK (device.getFirmwareVersion().has_value() == identity);
    FUZZ_CHECK (device.getHardwareRevision().has_value() == identity);

    if (const auto bank = device.getCurrentSnapshotBank())
        FUZZ_CHECK (juce::isPositiveAndBelow (*bank, 256));

    device.getRamAvailable();
    device.getCurrentPresetName();
    device.getConnectionStatusForDisplay();
}

// The tree as the periodic save writes it, and as the next start reads it.
void checkSavedForm (const juce::ValueTree& state)
{
    const auto xml = state.createXml();
    FUZZ_CHECK (xml != nullptr);

    const auto reread = juce::parseXML (xml->toString());
    FUZZ_CHECK (reread != nullptr);

    const auto tree = juce::ValueTree::fromXml (*reread);
    FUZZ_CHECK (tree.isValid() && tree.getChildWithName (ID::DEVICE).isValid());
}

// One controller, connected once on ports of its own, for every input, as the
// application keeps one: each input starts from a device reset as connecting
// resets it, with documents of its own.
struct Connection
{
    Connection()
    {
        state.setProperty (ID::schemaVersion, 256, nullptr);
        state.setProperty (ID::editorVersion, 0x10000, nullptr);
        state.getOrCreateChildWithName (ID::VIEWSTATE, nullptr);
        controller.timerCallback();
        FUZZ_CHECK (ports.getNumOpenPorts() == 6);
    }

    DirectMidiPorts ports;
    const MidiPortAccess::ScopedUse useOfPorts{ ports };
    juce::ValueTree state{ ID::QUORVEL };
    Device device{ state.getOrCreateChildWithName (ID::DEVICE, nullptr) };
    DeviceController controller{ device, DeviceController::Supervision::byCaller };
};

Connection& connection()
{
    // Kept to the end of the process, like the application's.
    static auto* const connected = new Connection();
    return *connected;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzFramework::initialise();
    connection();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    FuzzFramework::initialise();

    auto& link = connection();
    auto& device = link.device;
    device.reset();
    device.setConnectionStatus (Device::ConnectionStatus::Connecting);

    Documents documents;
    link.controller.setDelegate (&documents);
    link.controller.addActionListener (&documents);

    for (const auto& message : cutIntoMidiMessages (data, size))
        FUZZ_CHECK (link.ports.deliver (DirectMidiPorts::controlInput, message));

    FUZZ_CHECK (FuzzFramework::runPostedMessages());
    link.controller.removeActionListener (&documents);
    link.controller.setDelegate (nullptr);

    FUZZ_CHECK (documents.monitorMessages == 0);
    FUZZ_CHECK (link.ports.getNumOpenPorts() == 6);
    checkDevice (device);

    // What the views would read of the documents, each place once (a lookup
    // finds the first record of a place, whatever else is on it).
    std::set<std::pair<int, int>> places;

    for (auto& control : documents.preset.getAllControls())
        if (places.insert ({ control.pageNumber, control.slot }).second)
            documents.preset.getControl (control.pageNumber, control.slot);

    places.clear();

    for (auto& record : documents.snapshots.getAll())
        if (places.insert ({ record.bankNumber, record.slot }).second)
            documents.snapshots.exportRecordJson (record.bankNumber, record.slot);

    checkSavedForm (link.state);
    return 0;
}
