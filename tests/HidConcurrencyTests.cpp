#include "doubles/UsbBus.h"
#include "support/StdoutCapture.h"

#include <gtest/gtest.h>
#include <juce_hid/juce_hid.h>

#include <atomic>
#include <thread>

// The firmware job's worker enumerates, connects and writes while the message
// thread keeps checking for the bootloader; every rescan frees the lists the
// other thread might be walking.
TEST (HidConcurrency, TwoThreadsEnumeratingAndOpeningAtOnceDoNotMeet)
{
    UsbBus::reset();
    const auto id = UsbBus::plugBootloader();
    // Standard error stays open for a sanitizer's report.
    StdoutCapture output;

    std::atomic<bool> checking{ false }, done{ false };
    int connections = 0;

    std::thread worker (
        [&]
        {
            // Not before the other thread's checks are under way.
            while (! checking)
                std::this_thread::yield();

            std::vector<juce::uint8> record (1089, 0x11);
            record[0] = 0;

            for (int i = 0; i < 100; ++i)
            {
                if (! hid::isDeviceAvailable (UsbBus::bootloaderVendorId, UsbBus::bootloaderProductId))
                    continue;

                auto device = hid::getDeviceInfo (UsbBus::bootloaderVendorId, UsbBus::bootloaderProductId).connect();

                if (hid::isConnected())
                {
                    ++connections;
                    device.setNonblocking (false);
                    hid::getConnectedDevice().write (record.data(), record.size());
                }
            }

            done = true;
        });

    int checks = 0;
    while (! done)
    {
        // A device coming and going changes the lists at every other rescan.
        const auto other = UsbBus::plug (0x1111, 0x0001);
        hid::isDeviceAvailable (UsbBus::bootloaderVendorId, UsbBus::bootloaderProductId);
        UsbBus::unplug (other);
        hid_free_enumeration (hid_enumerate (0, 0));
        ++checks;
        checking = true;
    }

    worker.join();
    hid::disconnect();

    EXPECT_EQ (connections, 100);
    EXPECT_EQ (UsbBus::state (id).records.size(), 100u);
    EXPECT_GT (checks, 0);
}
