/*
 * Keeps a ValueTree-backed record of the view and of the connected controller, and fills the
 * controller's record from its JSON answers. Each getter reports a missing property as
 * std::nullopt rather than as a default, so callers can tell "never set" apart from an empty or
 * zero value. The port configuration is kept as a PORTS child with one node per direction and
 * role. The update methods go through parseAnswer, which either gives back a complete answer or
 * clears what that answer would have set.
 */
#include "Model.h"

#include "model/Json.h"

//==============================================================================
ViewState::ViewState() : state (ID::VIEWSTATE) {}

ViewState::ViewState (const juce::ValueTree& tree) : state (tree) { jassert (tree.hasType (typeName())); }

// An absent property gives nullopt, while a property holding an empty string gives an empty
// string, so a caller can tell a window state that was never saved from an empty one.
std::optional<juce::String> ViewState::getStateForWindow() const
{
    if (! state.hasProperty (ID::window))
        return std::nullopt;

    return state[ID::window].toString();
}

void ViewState::setStateForWindow (juce::String value) { state.setProperty (ID::window, value, nullptr); }

//==============================================================================
Device::Device (const juce::ValueTree& tree) : state (tree) { jassert (tree.hasType (typeName())); }

// Copying a juce::ValueTree refers to the same shared tree, so the copy and the original read and
// change the same properties.
Device::Device (const Device& other) : state (other.state) {}

std::optional<juce::String> Device::getText (const juce::Identifier& property) const
{
    if (! state.hasProperty (property))
        return std::nullopt;

    return state[property].toString();
}

std::optional<int> Device::getInt (const juce::Identifier& property) const
{
    if (! state.hasProperty (property))
        return std::nullopt;

    // Held at the int range: the controller's numbers come as it sends them.
    return Json::toInt (state[property]);
}

std::optional<juce::String> Device::getModelId() const { return getText (ID::modelId); }
std::optional<juce::String> Device::getHardwareRevision() const { return getText (ID::hardwareRevision); }
std::optional<juce::String> Device::getSerialNumber() const { return getText (ID::serialNumber); }
std::optional<juce::String> Device::getFirmwareVersion() const { return getText (ID::firmwareVersion); }
std::optional<juce::String> Device::getCurrentPresetName() const { return getText (ID::currentPresetName); }
std::optional<int> Device::getCurrentSnapshotBank() const { return getInt (ID::currentSnapshotBank); }
std::optional<int> Device::getRamAvailable() const { return getInt (ID::ramAvailable); }

namespace
{
using PortDescriptor = Device::ConnectionConfiguration::PortDescriptor;

void appendPort (juce::ValueTree& ports,
                 const juce::Identifier& direction,
                 const juce::String& role,
                 const juce::MidiDeviceInfo& port)
{
    juce::ValueTree node (direction);
    node.setProperty (ID::type, role, nullptr);
    node.setProperty (ID::name, port.name, nullptr);
    node.setProperty (ID::identifier, port.identifier, nullptr);
    ports.appendChild (node, nullptr);
}

void appendPorts (juce::ValueTree& ports, const juce::String& role, const PortDescriptor& pair)
{
    appendPort (ports, ID::INPUT, role, pair.inputPort);
    appendPort (ports, ID::OUTPUT, role, pair.outputPort);
}
} // namespace

// Gives a configuration only when all three pairs (control, monitor1 and monitor2) have both an
// input and an output identifier. If any is missing, the result is nullopt, not a partial
// configuration.
std::optional<Device::ConnectionConfiguration> Device::getConnectionConfiguration() const
{
    const auto ports = state.getChildWithName (ID::PORTS);

    // Exactly six children are needed, one input and one output for each of the three roles.
    // Children with an unknown role still count toward the six.
    if (! ports.isValid() || ports.getNumChildren() != 6)
        return std::nullopt;

    ConnectionConfiguration config;
    // Both monitors are created before the loop, so the pointers taken below always point to live
    // pairs.
    config.monitor1.emplace();
    config.monitor2.emplace();

    for (const auto& child : ports)
    {
        const auto role = child.getProperty (ID::type).toString();

        if (role.isEmpty())
            return std::nullopt;

        // A child whose role is not one of the three is skipped. A second child with the same role
        // and direction overwrites the first one.
        auto* pair = role == "control" ? &config.control
            : role == "monitor1"       ? &*config.monitor1
            : role == "monitor2"       ? &*config.monitor2
                                       : nullptr;

        if (pair == nullptr)
            continue;

        // A port with no stored name gets a placeholder name. Its identifier is what the check
        // below requires.
        const juce::MidiDeviceInfo port (child.getProperty (ID::name, "<Untitled Port>").toString(),
                                         child.getProperty (ID::identifier).toString());

        // A child whose type is neither INPUT nor OUTPUT leaves the pair unchanged. If it takes a
        // role's place, that role's identifier stays empty and the read fails.
        if (child.hasType (ID::INPUT))
            pair->inputPort = port;
        else if (child.hasType (ID::OUTPUT))
            pair->outputPort = port;
    }

    for (const auto* pair : { &config.control, &*config.monitor1, &*config.monitor2 })
        if (pair->inputPort.identifier.isEmpty() || pair->outputPort.identifier.isEmpty())
            return std::nullopt;

    return config;
}

// Writes two nodes for control and two for each monitor that is present.
// getConnectionConfiguration reads the result back only when both monitors were given, because it
// needs all six nodes.
void Device::setConnectionConfiguration (ConnectionConfiguration config)
{
    juce::ValueTree ports (ID::PORTS);
    appendPorts (ports, "control", config.control);

    if (config.monitor1.has_value())
        appendPorts (ports, "monitor1", *config.monitor1);

    if (config.monitor2.has_value())
        appendPorts (ports, "monitor2", *config.monitor2);

    // The old PORTS child is removed first, because getChildWithName returns only the first match,
    // and a second PORTS child would never be read.
    clearConnectionConfiguration();
    state.appendChild (ports, nullptr);
}

void Device::clearConnectionConfiguration()
{
    const auto existing = state.getChildWithName (ID::PORTS);

    if (existing.isValid())
        state.removeChild (existing, nullptr);
}

Device::ConnectionStatus Device::getConnectionStatus() const
{
    // An absent status reads as the enumerator whose value is 0.
    return static_cast<ConnectionStatus> (getInt (ID::connectionStatus).value_or (0));
}

juce::String Device::getConnectionStatusForDisplay() const
{
    switch (getConnectionStatus())
    {
        case ConnectionStatus::Connecting: return "Connecting...";
        case ConnectionStatus::NormalMode: return "Connected";
        case ConnectionStatus::UpdateMode: return "Update Mode";
        // Any value outside the listed enumerators, such as a stored number that matches none of
        // them, is shown as not connected.
        case ConnectionStatus::Disconnected:
        default: return "Not connected";
    }
}

void Device::setConnectionStatus (ConnectionStatus newStatus)
{
    state.setProperty (ID::connectionStatus, static_cast<int> (newStatus), nullptr);
}

void Device::setCurrentSnapshotBank (int value) { state.setProperty (ID::currentSnapshotBank, value, nullptr); }

// Only the properties taken from the controller's answers and the status are removed. The PORTS
// child, and with it the port configuration, is kept.
void Device::reset()
{
    for (const auto* property : { &ID::modelId,
                                  &ID::serialNumber,
                                  &ID::firmwareVersion,
                                  &ID::hardwareRevision,
                                  &ID::currentPresetName,
                                  &ID::currentSnapshotBank,
                                  &ID::ramAvailable,
                                  &ID::connectionStatus })
        state.removeProperty (*property, nullptr);
}

bool Device::canUpdateFirmware() const
{
    const auto status = getConnectionStatus();
    return status == ConnectionStatus::NormalMode || status == ConnectionStatus::UpdateMode;
}

// The connection can be set up again only while no session is established, that is, while
// disconnected or still connecting.
bool Device::canConfigureConnection() const
{
    const auto status = getConnectionStatus();
    return status == ConnectionStatus::Disconnected || status == ConnectionStatus::Connecting;
}

//==============================================================================
namespace
{
// Parses one of the controller's answers and checks its required keys. Returns
// the answer when it is complete. Otherwise traces why; when the text was JSON
// but a key is missing, also removes the properties the answer would have set.
std::optional<juce::var> parseAnswer (juce::ValueTree& state,
                                      const juce::String& jsonText,
                                      const char* failureText,
                                      const char* missingKeysText,
                                      std::initializer_list<const char*> requiredKeys,
                                      std::initializer_list<juce::Identifier> propertiesSet)
{
    juce::var answer;

    // When the text is not JSON, the properties keep their earlier values. Only a JSON answer that
    // lacks a key clears them.
    if (Json::parse (jsonText, answer).failed())
    {
        juce::Logger::outputDebugString (failureText + jsonText);
        return std::nullopt;
    }

    for (const auto* key : requiredKeys)
    {
        // var::hasProperty is false for anything other than an object, so an answer that is an
        // array or a number takes this branch and clears the properties.
        if (! answer.hasProperty (key))
        {
            juce::Logger::outputDebugString (missingKeysText + jsonText);

            for (const auto& property : propertiesSet)
                state.removeProperty (property, nullptr);

            return std::nullopt;
        }
    }

    return answer;
}
} // namespace

void Device::updateDeviceInfoFromResponse (const juce::String& jsonText)
{
    const auto answer = parseAnswer (state,
                                     jsonText,
                                     "ERROR: failed to parse device info response: ",
                                     "ERROR: device info response did not include all expected fields: ",
                                     { "serial", "versionText" },
                                     { ID::modelId, ID::serialNumber, ID::firmwareVersion, ID::hardwareRevision });

    if (! answer.has_value())
        return;

    // The model name is a fixed text set on every complete answer; the answer itself carries no
    // model.
    state.setProperty (ID::modelId, "Quorvel One", nullptr);
    state.setProperty (ID::serialNumber, (*answer)["serial"], nullptr);
    state.setProperty (ID::firmwareVersion, (*answer)["versionText"], nullptr);
    // Without a revision in the answer the property is still set, to an empty value.
    state.setProperty (ID::hardwareRevision, (*answer)["hwRevision"], nullptr);
}

void Device::updateMemoryInfoFromResponse (const juce::String& jsonText)
{
    const auto answer = parseAnswer (state,
                                     jsonText,
                                     "ERROR: failed to parse memory info response: ",
                                     "ERROR: memory info response did not include all expected fields: ",
                                     { "freePercentage" },
                                     { ID::ramAvailable });

    // The value is stored as the answer gives it. getRamAvailable later limits it to the int range
    // through Json::toInt.
    if (answer.has_value())
        state.setProperty (ID::ramAvailable, (*answer)["freePercentage"], nullptr);
}

void Device::updateCurrentPresetNameFromResponse (const juce::String& jsonText)
{
    const auto answer = parseAnswer (state,
                                     jsonText,
                                     "ERROR: failed to parse preset info response: ",
                                     "ERROR: preset info response did not include all expected fields: ",
                                     { "name" },
                                     { ID::currentPresetName });

    // The name is stored as a var exactly as the answer gives it. getCurrentPresetName turns it
    // into text when it is read.
    if (answer.has_value())
        state.setProperty (ID::currentPresetName, (*answer)["name"], nullptr);
}
