#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

// A USB bus in memory that stands in for libusb-0.1 in every test program: the
// test support library defines the usb_* functions the HID layer calls.
//
// Plugging and unplugging take effect at the next rescan (usb_find_busses or
// usb_find_devices), which frees every bus and device node of the previous scan,
// as the library may; a walk over stale lists shows under AddressSanitizer.
// Every control transfer is recorded. A device with the bootloader's ids keeps
// each 1088-byte output report it accepts, and after the reboot report (FF FF FF
// and zeros) it answers nothing more and leaves the bus at the next rescan.
//
// All members are static: there is one bus per process. Call reset() before each test.
class UsbBus
{
public:
    static constexpr juce::uint16 bootloaderVendorId = 0x16C0;
    static constexpr juce::uint16 bootloaderProductId = 0x0478;
    static constexpr int recordSize = 1088;

    // What is plugged in, and how it behaves when the layer opens it.
    struct DeviceSpec
    {
        juce::uint16 vendorId = 0;
        juce::uint16 productId = 0;
        std::string bus = "001";
        std::optional<std::string> kernelDriver; // the driver bound to interface 0, if any
        bool canOpen = true;
        bool canDetach = true; // whether the bound driver lets go
        bool canClaim = true;  // false: the claim fails as when another program holds the interface
    };

    // How the device answers one control transfer. An answer that takes at least
    // the transfer's time-out is a time-out (-ETIMEDOUT after the time-out).
    struct Reply
    {
        enum class Kind
        {
            accept,
            refuse,  // -EPIPE, the device stalls
            noAnswer // never answers: -ETIMEDOUT after the whole time-out
        };

        Kind kind = Kind::accept;
        int delayMilliseconds = 0;

        static Reply accept (int delayMilliseconds = 0) { return { Kind::accept, delayMilliseconds }; }
        static Reply refuse (int delayMilliseconds = 0) { return { Kind::refuse, delayMilliseconds }; }
        static Reply noAnswer() { return { Kind::noAnswer, 0 }; }
    };

    struct ControlTransfer
    {
        int requestType = 0;
        int request = 0;
        int value = 0;
        int index = 0;
        int length = 0;
        int timeout = 0;
        std::vector<juce::uint8> data; // the data stage as sent
        juce::uint32 startedAt = 0;    // juce::Time::getMillisecondCounter()
        int result = 0;
    };

    struct DeviceState
    {
        bool onBus = false; // in the lists of the last rescan
        int openHandles = 0;
        bool interfaceClaimed = false;
        std::optional<std::string> kernelDriver;
        std::vector<std::vector<juce::uint8>> records; // bootloader: the image records accepted, in order
        int rebootReports = 0;                         // bootloader: reboot reports accepted
    };

    // Empties the bus, forgets every script and recording; handles still open go stale.
    static void reset();

    // Returns the device's id; it shows up at the next rescan.
    static int plug (const DeviceSpec& spec);
    static int plug (juce::uint16 vendorId, juce::uint16 productId, std::string bus = "001");
    static int plugBootloader();
    // Plugs the device in as the `rescan`-th call of usb_find_devices since reset()
    // begins, so that this very rescan finds it; returns its id.
    static int plugAtRescan (int rescan, const DeviceSpec& spec);
    // It leaves at the next rescan.
    static void unplug (int deviceId);

    // The replies to the next control transfers, in order; then the default reply (accept).
    static void setReplies (std::vector<Reply> replies);
    static void setDefaultReply (Reply reply);

    static std::vector<ControlTransfer> transfers();
    // The libusb functions called, by name, in order ("usb_open", "usb_claim_interface", ...).
    static std::vector<std::string> calls();
    static DeviceState state (int deviceId);
};
