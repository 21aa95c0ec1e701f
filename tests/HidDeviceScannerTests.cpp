/*
 * Checks the free device listing and printing functions and the DeviceScanner against the UsbBus
 * double, which each test resets to an empty bus. The scanner delivers its broadcast to a
 * ChangeListener through the message loop, so tests pump MessageLoop before reading the count. A
 * change is reported only when the number of devices moves, and getCurrentDevices keeps the list
 * from the last scan that did report one.
 */
#include "doubles/UsbBus.h"
#include "support/MessageLoop.h"
#include "support/StdoutCapture.h"

#include <gtest/gtest.h>
#include <juce_hid/juce_hid.h>

namespace
{
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

class HidDeviceScannerTest : public ::testing::Test
{
protected:
    void SetUp() override { UsbBus::reset(); }
};

// An interval no test outlasts, so scans come only from scanNow unless a test passes a short
// interval.
constexpr int anHour = 3600 * 1000;
} // namespace

TEST_F (HidDeviceScannerTest, TheListingHasEveryDeviceInBusOrder)
{
    EXPECT_TRUE (hid::getAllDevicesAvailable().isEmpty());

    UsbBus::plug (0x1111, 0x0001, "002");
    UsbBus::plugBootloader();

    // Listing follows bus order, so the device on bus "002" comes after the bootloader even though
    // the bootloader was plugged later.
    const auto devices = hid::getAllDevicesAvailable();
    ASSERT_EQ (devices.size(), 2);
    EXPECT_EQ (devices[0].getVendorId(), UsbBus::bootloaderVendorId);
    EXPECT_EQ (devices[1].getVendorId(), 0x1111);
}

TEST_F (HidDeviceScannerTest, PrintingWritesTwoLinesAndASpaceForEachDevice)
{
    {
        StdoutCapture output;
        hid::printAllDevices();
        EXPECT_EQ (output.text(), "");
    }

    UsbBus::plugBootloader();
    UsbBus::plug (0xABCD, 0x00EF);

    // Each device prints as vendor:product in four-digit lowercase hex, its name, its usage page
    // and usage, then its path on its own line and an empty line; paths number the devices in plug
    // order.
    StdoutCapture output;
    hid::printAllDevices();
    EXPECT_EQ (output.text(),
               "0x16c0:0x0478 Quorvel One Controller 0x1111:0x9999\n001\n\n"
               "0xabcd:0x00ef Quorvel One Controller 0x1111:0x9999\n002\n\n");
}

TEST_F (HidDeviceScannerTest, AScanBroadcastsOnlyWhenTheNumberOfDevicesChanges)
{
    ChangeCounter listener;
    hid::DeviceScanner scanner (&listener, anHour);

    scanner.scanNow();
    // A fixed wait, since a broadcast that should not arrive gives runUntil no condition to meet.
    MessageLoop::run (50);
    EXPECT_EQ (listener.changes, 0);

    const auto first = UsbBus::plug (0x1111, 0x0001);
    scanner.scanNow();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return listener.changes == 1; }));
    EXPECT_EQ (scanner.getCurrentDevices().size(), 1);

    // One device swapped for another between two scans goes unnoticed.
    UsbBus::unplug (first);
    UsbBus::plug (0x2222, 0x0002);
    scanner.scanNow();
    MessageLoop::run (50);
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (scanner.getCurrentDevices()[0].getVendorId(), 0x1111);

    UsbBus::plugBootloader();
    scanner.scanNow();
    ASSERT_TRUE (MessageLoop::runUntil ([&] { return listener.changes == 2; }));
    EXPECT_EQ (scanner.getCurrentDevices().size(), 2);
}

TEST_F (HidDeviceScannerTest, TheTimerScansAndTheFirstDeviceFoundIsBroadcast)
{
    ChangeCounter listener;
    // A 20 ms interval and no scanNow, so the broadcast awaited below can only come from a timed
    // scan.
    hid::DeviceScanner scanner (&listener, 20);
    UsbBus::plugBootloader();

    ASSERT_TRUE (MessageLoop::runUntil ([&] { return listener.changes == 1; }));
    EXPECT_EQ (scanner.getCurrentDevices().size(), 1);
}
