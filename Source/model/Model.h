#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// The identifiers of the state tree, each spelled like the XML it produces.
namespace ID
{
#define QUORVEL_DECLARE_ID(name) static const juce::Identifier name (#name);

QUORVEL_DECLARE_ID (QUORVEL)
QUORVEL_DECLARE_ID (schemaVersion)
QUORVEL_DECLARE_ID (editorVersion)
QUORVEL_DECLARE_ID (VIEWSTATE)
QUORVEL_DECLARE_ID (window)
QUORVEL_DECLARE_ID (DEVICE)
QUORVEL_DECLARE_ID (modelId)
QUORVEL_DECLARE_ID (hardwareRevision)
QUORVEL_DECLARE_ID (serialNumber)
QUORVEL_DECLARE_ID (firmwareVersion)
QUORVEL_DECLARE_ID (currentPresetName)
QUORVEL_DECLARE_ID (currentSnapshotBank)
QUORVEL_DECLARE_ID (ramAvailable)
QUORVEL_DECLARE_ID (connectionStatus)
QUORVEL_DECLARE_ID (PORTS)
QUORVEL_DECLARE_ID (INPUT)
QUORVEL_DECLARE_ID (OUTPUT)
QUORVEL_DECLARE_ID (type)
QUORVEL_DECLARE_ID (name)
QUORVEL_DECLARE_ID (identifier)

#undef QUORVEL_DECLARE_ID
} // namespace ID

// Handle on the "VIEWSTATE" node: the main window's position and size.
struct ViewState
{
    static juce::Identifier typeName() { return ID::VIEWSTATE; }

    ViewState();
    explicit ViewState (const juce::ValueTree& tree);
    ViewState (const ViewState&) = default;
    ViewState& operator= (ViewState&&) = default;

    std::optional<juce::String> getStateForWindow() const;
    void setStateForWindow (juce::String value);

    juce::ValueTree state;
};

// Handle on the "DEVICE" node. Copies share the node: a write through one copy
// is seen by all.
struct Device
{
    enum class ConnectionStatus : int
    {
        Disconnected = 0,
        Connecting = 1,
        NormalMode = 2,
        UpdateMode = 3
    };

    // The six MIDI ports the user pinned: the control pair and two monitor pairs.
    struct ConnectionConfiguration
    {
        struct PortDescriptor
        {
            juce::MidiDeviceInfo inputPort;
            juce::MidiDeviceInfo outputPort;
        };

        PortDescriptor control;
        std::optional<PortDescriptor> monitor1;
        std::optional<PortDescriptor> monitor2;
    };

    static juce::Identifier typeName() { return ID::DEVICE; }

    explicit Device (const juce::ValueTree& tree);
    Device (const Device& other);

    std::optional<juce::String> getModelId() const;
    std::optional<juce::String> getHardwareRevision() const;
    std::optional<juce::String> getSerialNumber() const;
    std::optional<juce::String> getFirmwareVersion() const;
    std::optional<juce::String> getCurrentPresetName() const;
    std::optional<int> getCurrentSnapshotBank() const;
    std::optional<int> getRamAvailable() const;
    // The stored port configuration; empty when none is stored or what is
    // stored is not exactly the six ports, each with an identifier.
    std::optional<ConnectionConfiguration> getConnectionConfiguration() const;
    ConnectionStatus getConnectionStatus() const;
    juce::String getConnectionStatusForDisplay() const;

    void setConnectionConfiguration (ConnectionConfiguration config);
    void setConnectionStatus (ConnectionStatus newStatus);
    void setCurrentSnapshotBank (int value);

    // Removes the run-time properties; the stored port configuration stays.
    void reset();
    void clearConnectionConfiguration();

    bool canUpdateFirmware() const;
    bool canConfigureConnection() const;

    juce::ValueTree state;

private:
    std::optional<juce::String> getText (const juce::Identifier& property) const;
    std::optional<int> getInt (const juce::Identifier& property) const;

    //==========================================================================
    // The controller's JSON answers. Values are stored as the controller sent
    // them; the getters convert on reading. Text that is not JSON is traced and
    // changes nothing; JSON without a required key is traced and removes what
    // the answer would have set.
public:
    void updateDeviceInfoFromResponse (const juce::String& jsonText);
    void updateMemoryInfoFromResponse (const juce::String& jsonText);
    void updateCurrentPresetNameFromResponse (const juce::String& jsonText);
};
