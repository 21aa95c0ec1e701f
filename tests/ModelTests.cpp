/*
 * Tests the Device and ViewState wrappers around juce::ValueTree nodes. The Device tests cover how
 * the getters convert stored properties, including values of the wrong type, how connection status
 * maps to display text and permissions, what reset removes, and that copies share one node. Each
 * test builds a fresh DEVICE node and writes properties straight into device.state, so the getters
 * are checked against whatever a parser or an XML file could leave there.
 */
#include "model/Model.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The node has no properties or children, so every getter starts from the absent case.
juce::ValueTree makeDeviceNode() { return juce::ValueTree (ID::DEVICE); }
} // namespace

TEST (Device, NewNodeReadsEmptyAndDisconnected)
{
    Device device (makeDeviceNode());

    // Absent properties read as empty optionals, not as zero or an empty string.
    EXPECT_FALSE (device.getModelId().has_value());
    EXPECT_FALSE (device.getHardwareRevision().has_value());
    EXPECT_FALSE (device.getSerialNumber().has_value());
    EXPECT_FALSE (device.getFirmwareVersion().has_value());
    EXPECT_FALSE (device.getCurrentPresetName().has_value());
    EXPECT_FALSE (device.getCurrentSnapshotBank().has_value());
    EXPECT_FALSE (device.getRamAvailable().has_value());
    EXPECT_EQ (device.getConnectionStatus(), Device::ConnectionStatus::Disconnected);
    EXPECT_EQ (device.getConnectionStatusForDisplay(), "Not connected");
    EXPECT_TRUE (device.canConfigureConnection());
    EXPECT_FALSE (device.canUpdateFirmware());
}

TEST (Device, StatusTextAndPermissionsFollowTheStoredValue)
{
    struct Case
    {
        juce::var stored;
        const char* text;
        bool canUpdate, canConfigure;
    };

    // Stored values 0 to 3 select the four statuses. Firmware update is allowed while connected or
    // in update mode, and configuration only while not connected or connecting. Out-of-range
    // values such as 7 or -1 display as not connected but, unlike a real 0, allow neither.
    const Case cases[] = {
        { 0, "Not connected", false, true },  { 1, "Connecting...", false, true },
        { 2, "Connected", true, false },      { 3, "Update Mode", true, false },
        { 7, "Not connected", false, false }, { -1, "Not connected", false, false },
        { "2", "Connected", true, false }, // as read back from the XML file
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        Device device (makeDeviceNode());
        device.state.setProperty (ID::connectionStatus, c.stored, nullptr);

        EXPECT_EQ (device.getConnectionStatusForDisplay(), c.text);
        EXPECT_EQ (device.canUpdateFirmware(), c.canUpdate);
        EXPECT_EQ (device.canConfigureConnection(), c.canConfigure);
    }
}

TEST (Device, GettersConvertWhatTheParsersStored)
{
    struct Case
    {
        const juce::Identifier& property;
        juce::var stored;
        std::function<juce::var (const Device&)> read;
        juce::var expected;
    };

    // Each reader dereferences the optional, so a case may only use the property it sets.
    const auto ram = [] (const Device& d) { return juce::var (*d.getRamAvailable()); };
    const auto bank = [] (const Device& d) { return juce::var (*d.getCurrentSnapshotBank()); };
    const auto serial = [] (const Device& d) { return juce::var (*d.getSerialNumber()); };
    const auto firmware = [] (const Device& d) { return juce::var (*d.getFirmwareVersion()); };

    // RAM is converted to int: 42.7 truncates to 42, "55" parses to 55 and text with no number
    // gives 0. A numeric serial number comes back as text.
    const Case cases[] = {
        { ID::ramAvailable, 42.7, ram, 42 },
        { ID::ramAvailable, "55", ram, 55 },
        { ID::ramAvailable, "abc", ram, 0 },
        { ID::currentSnapshotBank, 133, bank, 133 },
        { ID::serialNumber, 12345, serial, "12345" },
        { ID::firmwareVersion, "2.1.0", firmware, "2.1.0" },
        // Beyond the int range: held at its limits, not wrapped.
        { ID::ramAvailable, 1e10, ram, std::numeric_limits<int>::max() },
        { ID::ramAvailable, (juce::int64) 4294967296, ram, std::numeric_limits<int>::max() },
        { ID::ramAvailable, -1e10, ram, std::numeric_limits<int>::min() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.property.toString() + " = " + c.stored.toString());
        Device device (makeDeviceNode());
        device.state.setProperty (c.property, c.stored, nullptr);
        EXPECT_EQ (c.read (device), c.expected);
    }
}

TEST (Device, ResetRemovesRunTimePropertiesOnly)
{
    Device device (makeDeviceNode());
    device.state.appendChild (juce::ValueTree (ID::PORTS), nullptr);

    // Every run-time property is set, so reset must clear each one.
    for (const auto* property : { &ID::modelId,
                                  &ID::serialNumber,
                                  &ID::firmwareVersion,
                                  &ID::hardwareRevision,
                                  &ID::currentPresetName,
                                  &ID::currentSnapshotBank,
                                  &ID::ramAvailable,
                                  &ID::connectionStatus })
        device.state.setProperty (*property, 1, nullptr);

    device.state.setProperty ("somethingElse", "kept", nullptr);

    device.reset();

    // Only the unlisted property remains and the PORTS child is untouched; the status then reads
    // Disconnected because its property is gone.
    EXPECT_EQ (device.state.getNumProperties(), 1);
    EXPECT_EQ (device.state["somethingElse"].toString(), "kept");
    EXPECT_TRUE (device.state.getChildWithName (ID::PORTS).isValid());
    EXPECT_EQ (device.getConnectionStatus(), Device::ConnectionStatus::Disconnected);
}

TEST (Device, CopiesShareOneNode)
{
    Device first (makeDeviceNode());
    // The copy wraps the same ValueTree, since juce::ValueTree copies refer to one shared node, so
    // a write through either is seen by the other.
    Device second (first);

    first.setConnectionStatus (Device::ConnectionStatus::NormalMode);
    second.setCurrentSnapshotBank (4);

    EXPECT_EQ (second.getConnectionStatus(), Device::ConnectionStatus::NormalMode);
    EXPECT_EQ (first.getCurrentSnapshotBank(), 4);
    // setConnectionStatus stores the status as an int, not as a string.
    EXPECT_TRUE (first.state["connectionStatus"].isInt());
}

TEST (ViewState, WindowStateIsEmptyUntilWritten)
{
    // A default ViewState creates its own VIEWSTATE node, attached to no parent and with no window
    // entry.
    ViewState detached;
    EXPECT_TRUE (detached.state.hasType (ID::VIEWSTATE));
    EXPECT_FALSE (detached.getStateForWindow().has_value());

    juce::ValueTree root (ID::QUORVEL);
    root.appendChild (juce::ValueTree (ID::VIEWSTATE), nullptr);
    // After reassignment the wrapper refers to root's child, so later writes land in root's tree.
    detached = ViewState (root.getChildWithName (ID::VIEWSTATE));
    detached.setStateForWindow ("10 20 800 640");

    EXPECT_EQ (root.getChildWithName (ID::VIEWSTATE)["window"].toString(), "10 20 800 640");
    EXPECT_EQ (detached.getStateForWindow(), juce::String ("10 20 800 640"));
}
