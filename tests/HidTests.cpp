/*
 * Tests the hid layer's descriptions, handles and single process-wide connection over the UsbBus
 * double. DeviceInfo and MutableDeviceInfo are built from hidapi enumeration nodes and compared
 * field by field, and DeviceIO pairs a raw device pointer with a description. Connecting through a
 * description or a handle opens the device and makes it the connection that getConnectedDevice,
 * isConnected and disconnect act on, which is why the fixture disconnects after each test.
 * Failures from the hidapi calls come back as juce::Result messages.
 */
#include "doubles/UsbBus.h"
#include "support/StderrCapture.h"
#include "support/StdoutCapture.h"

#include <gtest/gtest.h>
#include <juce_hid/juce_hid.h>

namespace
{
constexpr juce::uint16 bootloaderVid = UsbBus::bootloaderVendorId;
constexpr juce::uint16 bootloaderPid = UsbBus::bootloaderProductId;

// 1089 bytes with byte 0, the report ID, set to 0 and every other byte set to the fill, so reports
// made with different fills can be told apart in the device's records.
std::vector<juce::uint8> report (juce::uint8 fill = 0x5A)
{
    std::vector<juce::uint8> bytes (1089, fill);
    bytes[0] = 0;
    return bytes;
}

// The fields of a node as the enumeration fills them, each changeable on its own.
struct Node
{
    std::string path = "004";
    juce::uint16 vendorId = 0x16C0, productId = 0x0478, releaseNumber = 0xD5, usagePage = 0x1111, usage = 0x9999;
    std::wstring serial = L"serial", manufacturer = L"Quorvel One", product = L"Controller";
    int interfaceNumber = -1;
    // Rebuilt by get on every call, because it points into this Node's strings; those pointers
    // follow only the current strings and last only as long as the Node.
    hid_device_info info{};

    const hid_device_info& get()
    {
        // Fields go in hid_device_info's declaration order, and next is null, so the node is a
        // one-item list.
        info = { path.data(),    vendorId,  productId, serial.data(),   releaseNumber, manufacturer.data(),
                 product.data(), usagePage, usage,     interfaceNumber, nullptr };
        return info;
    }
};

class HidTest : public ::testing::Test
{
protected:
    void SetUp() override { UsbBus::reset(); }

    // The connection is process-wide, so one left open here would change what the next test finds.
    void TearDown() override
    {
        if (hid::isConnected())
            hid::disconnect();
    }

    // Quiets the layer's device search for the test's duration.
    StdoutCapture output;
};
} // namespace

TEST_F (HidTest, ADescriptionTakesEveryFieldOfItsNodeAndNamesManufacturerAndProduct)
{
    Node node;
    const hid::DeviceInfo info (node.get());

    EXPECT_EQ (info.getPath(), "004");
    EXPECT_EQ (info.getVendorId(), 0x16C0);
    EXPECT_EQ (info.getProductId(), 0x0478);
    EXPECT_EQ (info.getSerialNumber(), "serial");
    EXPECT_EQ (info.getReleaseNumber(), 0xD5);
    EXPECT_EQ (info.getUsagePage(), 0x1111);
    EXPECT_EQ (info.getUsage(), 0x9999);
    EXPECT_EQ (info.getInterfaceNumber(), -1);
    EXPECT_EQ (info.getName(), "Quorvel One Controller");
    // With both strings empty the name is just the joining space, showing the name is
    // manufacturer, a space, then product.
    EXPECT_EQ (hid::DeviceInfo().getName(), " ");

    hid_device_info empty{};
    // A zero-filled node, with null string pointers, gives the same description as the default
    // constructor.
    EXPECT_TRUE (hid::DeviceInfo (empty) == hid::DeviceInfo());
}

TEST_F (HidTest, DescriptionsAreEqualOnlyWhenAllTenFieldsAre)
{
    Node reference;
    const hid::DeviceInfo info (reference.get());
    const hid::MutableDeviceInfo mutableInfo (info);

    EXPECT_TRUE (info == hid::DeviceInfo (reference.get()));
    EXPECT_TRUE (info == mutableInfo);
    EXPECT_TRUE (mutableInfo == info);
    EXPECT_TRUE (mutableInfo == hid::MutableDeviceInfo (reference.get()));

    struct Case
    {
        const char* field;
        std::function<void (Node&)> change;
    };
    // Each change is as small as possible, such as letter case or a doubled space, so a comparison
    // that ignored case or spacing in any field would fail here.
    const Case cases[] = {
        { "path", [] (Node& n) { n.path = "005"; } },
        { "vendor", [] (Node& n) { n.vendorId = 1; } },
        { "product", [] (Node& n) { n.productId = 1; } },
        { "serial", [] (Node& n) { n.serial = L"Serial"; } },
        { "release", [] (Node& n) { n.releaseNumber = 1; } },
        { "manufacturer", [] (Node& n) { n.manufacturer = L"Quorvel  One"; } },
        { "product string", [] (Node& n) { n.product = L"controller"; } },
        { "usage page", [] (Node& n) { n.usagePage = 1; } },
        { "usage", [] (Node& n) { n.usage = 1; } },
        { "interface", [] (Node& n) { n.interfaceNumber = 0; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        // A fresh Node per case, so exactly one field differs from the reference.
        Node other;
        c.change (other);

        const hid::DeviceInfo changed (other.get());
        // All four pairings of the plain and mutable types must see the difference.
        EXPECT_FALSE (info == changed);
        EXPECT_FALSE (mutableInfo == changed);
        EXPECT_FALSE (info == hid::MutableDeviceInfo (changed));
        EXPECT_FALSE (mutableInfo == hid::MutableDeviceInfo (changed));
    }
}

TEST_F (HidTest, HandlesAreEqualWhenDeviceAndDescriptionAre)
{
    Node node;
    const hid::DeviceInfo info (node.get());
    // Both are zero-filled, so the second expectation below can differ only through the address.
    hid_device first{}, second{};

    EXPECT_TRUE (hid::DeviceIO (&first, info) == hid::DeviceIO (&first, info));
    EXPECT_FALSE (hid::DeviceIO (&first, info) == hid::DeviceIO (&second, info));
    EXPECT_FALSE (hid::DeviceIO (&first, info) == hid::DeviceIO (&first, hid::DeviceInfo()));
    // Against a bare description only the description counts, so a handle on either device matches
    // it.
    EXPECT_TRUE (hid::DeviceIO (&first, info) == info);
    EXPECT_TRUE (info == hid::DeviceIO (&second, info));
}

TEST_F (HidTest, TheIteratorWalksOneEnumerationInOrder)
{
    UsbBus::plug (0x1111, 0x0001);
    UsbBus::plugBootloader();
    UsbBus::plug (0x2222, 0x0002);

    // Zero for either id matches any value, so this walks every node of one enumeration in the
    // order it gave them.
    hid::DeviceIterator devices (0, 0);
    std::vector<juce::uint16> vendors;

    while (devices.hasNext())
        vendors.push_back (devices.getNext().getVendorId());

    EXPECT_EQ (vendors, (std::vector<juce::uint16>{ 0x1111, bootloaderVid, 0x2222 }));
    EXPECT_FALSE (hid::DeviceIterator (0x3333, 0).hasNext());
}

TEST_F (HidTest, LookupsFindTheBootloaderByItsIds)
{
    UsbBus::plug (0x16C0, 0x0001);
    EXPECT_FALSE (hid::isDeviceAvailable (bootloaderVid, bootloaderPid));
    // A product id of 0 matches any product, so the other 0x16C0 device counts here; with the full
    // pair it does not.
    EXPECT_TRUE (hid::isDeviceAvailable (bootloaderVid, 0));

    UsbBus::plugBootloader();
    EXPECT_TRUE (hid::isDeviceAvailable (bootloaderVid, bootloaderPid));

    const auto info = hid::getDeviceInfo (bootloaderVid, bootloaderPid);
    // Paths count devices in plug order, and the bootloader was the second one plugged.
    EXPECT_EQ (info.getPath(), "002");
    EXPECT_EQ (info.getProductId(), bootloaderPid);
}

TEST_F (HidTest, ConnectingWithNoMatchingDeviceFailsWithoutOpeningAnything)
{
    UsbBus::plug (0x1111, 0x0001);
    StderrCapture traces;

    const auto info = hid::getDeviceInfo (bootloaderVid, bootloaderPid);
    // With no match, getDeviceInfo returns the default description rather than failing.
    EXPECT_TRUE (info == hid::DeviceInfo());

    // Connecting the default description never reaches usb_open, and the handle it returns has no
    // device.
    const auto device = info.connect();

    EXPECT_FALSE (hid::isConnected());
    const auto calls = UsbBus::calls();
    EXPECT_EQ (std::count (calls.begin(), calls.end(), "usb_open"), 0);
    // The trace ends with the default name, a single space, after the label's own space.
    EXPECT_TRUE (traces.lines().contains ("    HID Device Failed To Connect:  "));

    auto copy = device;
    const auto bytes = report();
    // A copy of the failed handle has no device either, so its write fails the same way.
    EXPECT_EQ (copy.write (bytes.data(), bytes.size()).getErrorMessage(), "no device connected");
}

TEST_F (HidTest, ConnectingOpensTheBootloaderAndWritesGoThroughFreshHandles)
{
    const auto id = UsbBus::plugBootloader();
    StderrCapture traces;

    auto device = hid::getDeviceInfo (bootloaderVid, bootloaderPid).connect();

    ASSERT_TRUE (hid::isConnected());
    EXPECT_TRUE (traces.lines().contains ("    HID Device Connected: Quorvel One Controller"));
    EXPECT_TRUE (UsbBus::state (id).interfaceClaimed);
    EXPECT_TRUE (device.setNonblocking (false).wasOk());
    EXPECT_TRUE (hid::getConnectedDeviceInfo() == device.getInfo());

    const auto first = report (1), second = report (2);
    {
        // Handles from getConnectedDevice and their copies share the one connection; destroying
        // them leaves it open, as openHandles stays 1 at the end.
        auto handle = hid::getConnectedDevice();
        auto copy = handle;
        EXPECT_TRUE (copy.write (first.data(), first.size()).wasOk());
    }
    size_t written = 0;
    EXPECT_TRUE (hid::getConnectedDevice().write (second.data(), second.size(), &written).wasOk());
    // written gets the layer's return value, 1 for a write the device takes, not the 1089 bytes
    // passed.
    EXPECT_EQ (written, 1u);

    const auto state = UsbBus::state (id);
    EXPECT_EQ (state.records.size(), 2u);
    EXPECT_EQ (state.openHandles, 1);
}

TEST_F (HidTest, AWriteTheDeviceNeverTakesFailsWithTheLayersUnknownError)
{
    UsbBus::plugBootloader();
    auto device = hid::getDeviceInfo (bootloaderVid, bootloaderPid).connect();
    ASSERT_TRUE (hid::isConnected());
    // From here every transfer is refused, so the write fails once its retries run out.
    UsbBus::setDefaultReply (UsbBus::Reply::refuse());

    const auto bytes = report();
    size_t written = 0;
    const auto result = device.write (bytes.data(), bytes.size(), &written);

    EXPECT_EQ (result.getErrorMessage(), "Unknown Error");
    // The layer's -1 stored in a size_t becomes the type's largest value.
    EXPECT_EQ (written, std::numeric_limits<size_t>::max());
}

TEST_F (HidTest, TheStubbedOperationsGiveTheirFixedResults)
{
    UsbBus::plugBootloader();
    auto device = hid::getDeviceInfo (bootloaderVid, bootloaderPid).connect();
    ASSERT_TRUE (hid::isConnected());

    juce::uint8 bytes[16]{};
    wchar_t text[8] = L"abc";
    size_t count = 0;

    // read fails with the same message and count as a refused write, and the other report
    // operations fail too.
    EXPECT_EQ (device.read (bytes, sizeof bytes, &count).getErrorMessage(), "Unknown Error");
    EXPECT_EQ (count, std::numeric_limits<size_t>::max());
    EXPECT_EQ (device.readTimeout (bytes, sizeof bytes, 10).getErrorMessage(), "Unknown Error");
    EXPECT_EQ (device.sendFeatureReport (bytes, sizeof bytes).getErrorMessage(), "Unknown Error");
    EXPECT_EQ (device.getFeatureReport (bytes, sizeof bytes).getErrorMessage(), "Unknown Error");
    // The string getters report success without writing the buffer, which still holds "abc" after
    // all four.
    EXPECT_TRUE (device.getManufacturerString (text, 8).wasOk());
    EXPECT_TRUE (device.getProductString (text, 8).wasOk());
    EXPECT_TRUE (device.getSerialNumberString (text, 8).wasOk());
    EXPECT_TRUE (device.getIndexedString (1, text, 8).wasOk());
    EXPECT_EQ (juce::String (text), "abc");
}

TEST_F (HidTest, EveryOperationOnAHandleWithoutADeviceFails)
{
    hid::DeviceIO device (nullptr, hid::DeviceInfo());
    juce::uint8 bytes[16]{};
    wchar_t text[8]{};

    struct Case
    {
        const char* name;
        std::function<juce::Result()> call;
    };
    // Every one of the ten calls, setNonblocking included, fails with the same message when the
    // handle has no device.
    const Case cases[] = {
        { "write", [&] { return device.write (bytes, sizeof bytes); } },
        { "read", [&] { return device.read (bytes, sizeof bytes); } },
        { "readTimeout", [&] { return device.readTimeout (bytes, sizeof bytes, 10); } },
        { "sendFeatureReport", [&] { return device.sendFeatureReport (bytes, sizeof bytes); } },
        { "getFeatureReport", [&] { return device.getFeatureReport (bytes, sizeof bytes); } },
        { "getManufacturerString", [&] { return device.getManufacturerString (text, 8); } },
        { "getProductString", [&] { return device.getProductString (text, 8); } },
        { "getSerialNumberString", [&] { return device.getSerialNumberString (text, 8); } },
        { "getIndexedString", [&] { return device.getIndexedString (1, text, 8); } },
        { "setNonblocking", [&] { return device.setNonblocking (true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.call().getErrorMessage(), "no device connected");
    }
}

TEST_F (HidTest, ConnectingAgainOpensAfreshInPlaceOfTheEarlierHandle)
{
    const auto id = UsbBus::plugBootloader();
    const auto info = hid::getDeviceInfo (bootloaderVid, bootloaderPid);

    info.connect();
    ASSERT_TRUE (hid::isConnected());
    // The second connect closes the first handle before opening again, so one handle stays open
    // and writes still work.
    info.connect();
    ASSERT_TRUE (hid::isConnected());

    EXPECT_EQ (UsbBus::state (id).openHandles, 1);
    const auto bytes = report();
    EXPECT_TRUE (hid::getConnectedDevice().write (bytes.data(), bytes.size()).wasOk());
}

TEST_F (HidTest, ASecondUpdateInTheSameRunConnectsToTheRestartedBootloader)
{
    const auto first = UsbBus::plugBootloader();
    hid::getDeviceInfo (bootloaderVid, bootloaderPid).connect();
    ASSERT_TRUE (hid::isConnected());

    auto reboot = report (0);
    // Bytes 1 to 3 at 0xFF make the report the double counts as a reboot; the bootloader then
    // leaves the bus at the next enumeration, which isDeviceAvailable runs.
    reboot[1] = reboot[2] = reboot[3] = 0xFF;
    EXPECT_TRUE (hid::getConnectedDevice().write (reboot.data(), reboot.size()).wasOk());
    EXPECT_FALSE (hid::isDeviceAvailable (bootloaderVid, bootloaderPid));

    const auto second = UsbBus::plugBootloader();
    ASSERT_TRUE (hid::isDeviceAvailable (bootloaderVid, bootloaderPid));
    // The new connection replaces the old one, so nothing stays open on the first device.
    hid::getDeviceInfo (bootloaderVid, bootloaderPid).connect();

    ASSERT_TRUE (hid::isConnected());
    EXPECT_EQ (UsbBus::state (first).openHandles, 0);
    EXPECT_TRUE (UsbBus::state (second).interfaceClaimed);
}

TEST_F (HidTest, DisconnectingClosesTheConnectionOrSaysThereIsNone)
{
    const auto id = UsbBus::plugBootloader();
    hid::getDeviceInfo (bootloaderVid, bootloaderPid).connect();
    ASSERT_TRUE (hid::isConnected());

    StderrCapture traces;
    hid::disconnect();
    // The second call finds no connection and only traces that.
    hid::disconnect();

    EXPECT_FALSE (hid::isConnected());
    EXPECT_EQ (UsbBus::state (id).openHandles, 0);
    EXPECT_EQ (traces.lines(),
               juce::StringArray ("    HID Device Disconnected: Quorvel One Controller",
                                  "    Could not disconnect HID Device - none connected."));
}

TEST_F (HidTest, AHandleConnectsOnlyWhenNothingIsConnected)
{
    const auto id = UsbBus::plugBootloader();
    const auto info = hid::getDeviceInfo (bootloaderVid, bootloaderPid);

    // A handle made with a null device connects from its description and becomes the global
    // connection.
    hid::DeviceIO device (nullptr, info);
    EXPECT_TRUE (device.connect().wasOk());
    EXPECT_TRUE (device == hid::getConnectedDevice());

    // While any connection exists, connect fails on this handle and on any other, and opens
    // nothing more.
    EXPECT_EQ (device.connect().getErrorMessage(), "Already connected to device");
    EXPECT_EQ (hid::DeviceIO (nullptr, info).connect().getErrorMessage(), "Already connected to device");
    EXPECT_EQ (UsbBus::state (id).openHandles, 1);
}

TEST_F (HidTest, AHandleWithoutADeviceWarnsAndClosesNothingOnDisconnect)
{
    const auto id = UsbBus::plugBootloader();
    hid::getDeviceInfo (bootloaderVid, bootloaderPid).connect();
    ASSERT_TRUE (hid::isConnected());

    StderrCapture traces;
    // A handle with no device only warns; the global connection stays open.
    hid::DeviceIO (nullptr, hid::DeviceInfo()).disconnect();

    EXPECT_EQ (traces.lines(), juce::StringArray ("    Warning: disconnecting device when none are connected."));
    EXPECT_EQ (UsbBus::state (id).openHandles, 1);
}

TEST_F (HidTest, ReportIdsCountUpFromZero)
{
    // The counter starts at zero and gives one more on each call.
    EXPECT_EQ (hid::reportID(), 0u);
    EXPECT_EQ (hid::reportID(), 1u);
    EXPECT_EQ (hid::reportID(), 2u);
}
