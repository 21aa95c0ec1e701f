/*
 * Tests the hidapi functions directly against the UsbBus double: enumeration, opening, closing,
 * init and writes. Opening searches only the device lists left by the last hid_enumerate, so the
 * fixture rescans before every open, and only one device stays open, the earlier one being closed
 * first. TearDown closes whatever opened holds. Each write becomes USB control transfers that the
 * double records with their fields and timeouts, so tests check the request fields, the length
 * limits and the retry budget.
 */
#include "doubles/UsbBus.h"
#include "support/StdoutCapture.h"

#include <gtest/gtest.h>
#include <juce_hid/juce_hid.h>

namespace
{
// Other fields keep DeviceSpec's defaults.
UsbBus::DeviceSpec deviceWith (juce::uint16 vendorId, juce::uint16 productId, std::string busName = "001")
{
    UsbBus::DeviceSpec spec;
    spec.vendorId = vendorId;
    spec.productId = productId;
    spec.bus = std::move (busName);
    return spec;
}

UsbBus::DeviceSpec bootloader() { return deviceWith (UsbBus::bootloaderVendorId, UsbBus::bootloaderProductId); }

// Byte i holds i*7+3 cut to 8 bits, so neighbouring bytes always differ and a shifted or truncated
// copy shows; byte 1 is 10, byte 37 is 262 mod 256 = 6. Byte 0 is then replaced by the report ID.
std::vector<juce::uint8> reportOf (size_t length, juce::uint8 reportId = 0)
{
    std::vector<juce::uint8> report (length);
    for (size_t i = 0; i < length; ++i)
        report[i] = static_cast<juce::uint8> (i * 7 + 3);

    report[0] = reportId;
    return report;
}

std::vector<juce::uint8> rebootReport()
{
    // Bytes 1 to 3 at 0xFF with the rest zero form the report the bootloader double counts as a
    // reboot.
    std::vector<juce::uint8> report (1089, 0);
    report[1] = report[2] = report[3] = 0xFF;
    return report;
}

// A null wide string shows as "(null)" so a missing field fails with a readable value.
juce::String wide (const wchar_t* text) { return text != nullptr ? juce::String (text) : "(null)"; }

class HidapiTest : public ::testing::Test
{
protected:
    void SetUp() override { UsbBus::reset(); }
    void TearDown() override { hid_close (opened); }

    // Only the side effect is wanted: hid_enumerate refreshes the lists that opening searches, and
    // its result is freed at once.
    static void rescan() { hid_free_enumeration (hid_enumerate (0, 0)); }

    hid_device* openBootloader()
    {
        rescan();
        // Kept in the fixture so TearDown closes the device even when a test stops early.
        opened = hid_open_path ("");
        return opened;
    }

    hid_device* opened = nullptr;
};
} // namespace

TEST_F (HidapiTest, EnumerationListsEveryDeviceInBusOrderWithTheFixedDescription)
{
    UsbBus::plug (deviceWith (0x1111, 0x2222, "002"));
    UsbBus::plug (deviceWith (0x16C0, 0x0001, "001"));
    UsbBus::plug (bootloader());

    auto* devs = hid_enumerate (0, 0);

    struct Expected
    {
        const char* path;
        juce::uint16 vendorId, productId;
    };
    // Paths number devices in plug order while listing follows bus order: the two devices on bus
    // "001" (paths 002 and 003) come before the one on bus "002" (path 001).
    const Expected expected[] = { { "002", 0x16C0, 0x0001 }, { "003", 0x16C0, 0x0478 }, { "001", 0x1111, 0x2222 } };

    auto* node = devs;
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.path);
        ASSERT_NE (node, nullptr);
        EXPECT_STREQ (node->path, e.path);
        EXPECT_EQ (node->vendor_id, e.vendorId);
        EXPECT_EQ (node->product_id, e.productId);
        EXPECT_EQ (wide (node->serial_number), "serial");
        EXPECT_EQ (wide (node->manufacturer_string), "Quorvel One");
        EXPECT_EQ (wide (node->product_string), "Controller");
        // The product string must end after its ten characters.
        EXPECT_EQ (std::wcslen (node->product_string), 10u);
        EXPECT_EQ (node->release_number, 0xD5);
        EXPECT_EQ (node->usage_page, 0x1111);
        EXPECT_EQ (node->usage, 0x9999);
        EXPECT_EQ (node->interface_number, -1);
        node = node->next;
    }

    EXPECT_EQ (node, nullptr);
    hid_free_enumeration (devs);
}

TEST_F (HidapiTest, EnumerationFiltersByIds)
{
    UsbBus::plug (deviceWith (0x16C0, 0x0001));
    UsbBus::plug (bootloader());
    UsbBus::plug (deviceWith (0x1234, 0x0478));

    struct Case
    {
        juce::uint16 vendorId, productId;
        std::vector<std::string> paths;
    };
    // A zero id matches any value: vendor 0x16C0 alone finds paths 001 and 002, product 0x0478
    // alone finds 002 and 003, and a pair no device has gives an empty list.
    const Case cases[] = { { 0x16C0, 0, { "001", "002" } },
                           { 0, 0x0478, { "002", "003" } },
                           { 0x16C0, 0x0478, { "002" } },
                           { 0x16C0, 0x0002, {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.vendorId) + ":" + juce::String::toHexString (c.productId));
        auto* devs = hid_enumerate (c.vendorId, c.productId);

        std::vector<std::string> paths;
        for (auto* node = devs; node != nullptr; node = node->next)
            paths.push_back (node->path);

        EXPECT_EQ (paths, c.paths);
        hid_free_enumeration (devs);
    }
}

TEST_F (HidapiTest, EachEnumerationRescansTheBus)
{
    const auto other = UsbBus::plug (deviceWith (0x1111, 0x2222));
    // With no match hid_enumerate returns null, which needs no freeing.
    EXPECT_EQ (hid_enumerate (0x16C0, 0x0478), nullptr);

    UsbBus::plugBootloader();
    UsbBus::unplug (other);

    // The bus is read afresh, so the unplugged device is gone and the bootloader plugged since is
    // the only node.
    auto* devs = hid_enumerate (0, 0);
    ASSERT_NE (devs, nullptr);
    EXPECT_EQ (devs->vendor_id, UsbBus::bootloaderVendorId);
    EXPECT_EQ (devs->next, nullptr);
    hid_free_enumeration (devs);
}

TEST_F (HidapiTest, OpeningDetachesTheKernelDriverAndClaimsInterfaceZero)
{
    UsbBus::plug (deviceWith (0x1234, 0x5678));
    auto spec = bootloader();
    // A bound kernel driver must be detached before interface zero can be claimed.
    spec.kernelDriver = "usbhid";
    const auto id = UsbBus::plug (spec);

    StdoutCapture output;
    ASSERT_NE (openBootloader(), nullptr);

    const auto state = UsbBus::state (id);
    EXPECT_FALSE (state.kernelDriver.has_value());
    EXPECT_TRUE (state.interfaceClaimed);
    EXPECT_EQ (state.openHandles, 1);
    // The search prints each device from the start of the bus up to the bootloader, and stops once
    // it is connected.
    EXPECT_EQ (output.text(),
               "opening by path\n"
               "\n"
               "Searching for USB device:\n"
               "bus \"001\", device \"001\" vid=1234, pid=5678\n"
               "bus \"001\", device \"002\" vid=16C0, pid=0478\n"
               "Quorvel connected\n");
}

TEST_F (HidapiTest, ABootloaderThatCannotBeTakenIsNotOpened)
{
    struct Case
    {
        const char* name;
        bool canOpen, canDetach, canClaim;
        const char* line;
    };
    // Each case fails at one step, opening, detaching the driver or claiming, and the expected
    // line is the last output before giving up.
    const Case cases[] = {
        { "open refused", false, true, true, "Found device but unable to open\n" },
        { "driver stays", true, false, true, "Device is in use by \"usbhid\" driver\n" },
        { "claim refused", true, true, false, "Unable to claim interface, check USB permissions\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UsbBus::reset();
        auto spec = bootloader();
        spec.kernelDriver = "usbhid";
        spec.canOpen = c.canOpen;
        spec.canDetach = c.canDetach;
        spec.canClaim = c.canClaim;
        const auto id = UsbBus::plug (spec);

        StdoutCapture output;
        EXPECT_EQ (openBootloader(), nullptr);
        EXPECT_TRUE (output.text().endsWith (c.line)) << output.text();
        // Whichever step fails, no handle stays open.
        EXPECT_EQ (UsbBus::state (id).openHandles, 0);
    }
}

TEST_F (HidapiTest, OpeningUsesOnlyTheListsOfTheLastEnumeration)
{
    rescan();
    UsbBus::plugBootloader();

    // The last enumeration ran before the bootloader was plugged, so nothing opens until
    // openBootloader rescans.
    EXPECT_EQ (hid_open_path ("001"), nullptr);
    EXPECT_NE (openBootloader(), nullptr);
}

TEST_F (HidapiTest, TheFirstBootloaderThatCanBeClaimedIsUsedAndTheSearchStopsThere)
{
    auto busy = bootloader();
    busy.canClaim = false;
    // The first bootloader refuses the claim, so the search goes on to the second and never
    // reaches the third.
    const auto first = UsbBus::plug (busy);
    const auto second = UsbBus::plugBootloader();
    const auto third = UsbBus::plugBootloader();

    StdoutCapture output;
    ASSERT_NE (openBootloader(), nullptr);

    EXPECT_EQ (UsbBus::state (first).openHandles, 0);
    EXPECT_TRUE (UsbBus::state (second).interfaceClaimed);
    EXPECT_EQ (UsbBus::state (third).openHandles, 0);
    // The third device's search line never prints, which shows the search stopped at the second.
    EXPECT_FALSE (output.text().contains ("device \"003\""));
}

TEST_F (HidapiTest, ALongDriverNameIsCutToTheBuffer)
{
    auto spec = bootloader();
    spec.kernelDriver = std::string (200, 'x');
    spec.canDetach = false;
    UsbBus::plug (spec);

    StdoutCapture output;
    EXPECT_EQ (openBootloader(), nullptr);
    // The 200-character driver name is printed cut to 127 characters.
    EXPECT_TRUE (
        output.text().contains ("Device is in use by \"" + juce::String::repeatedString ("x", 127) + "\" driver\n"))
        << output.text();
}

TEST_F (HidapiTest, OpeningAgainClosesTheEarlierHandleFirst)
{
    const auto id = UsbBus::plugBootloader();
    ASSERT_NE (openBootloader(), nullptr);

    ASSERT_NE (openBootloader(), nullptr);

    EXPECT_EQ (UsbBus::state (id).openHandles, 1);
    const auto calls = UsbBus::calls();
    const auto release = std::find (calls.begin(), calls.end(), "usb_release_interface");
    ASSERT_NE (release, calls.end());
    // On the second open the earlier interface is released and its handle closed before the device
    // is opened and claimed again.
    EXPECT_EQ (std::vector<std::string> (release, calls.end()),
               (std::vector<std::string>{ "usb_release_interface",
                                          "usb_close",
                                          "usb_open",
                                          "usb_get_driver_np",
                                          "usb_claim_interface" }));
}

TEST_F (HidapiTest, CloseReleasesTheInterfaceAndClosesOnce)
{
    const auto id = UsbBus::plugBootloader();
    ASSERT_NE (openBootloader(), nullptr);

    hid_close (opened);
    // The second close of the same pointer makes no further USB call, as the counts below show.
    hid_close (opened);

    const auto state = UsbBus::state (id);
    EXPECT_FALSE (state.interfaceClaimed);
    EXPECT_EQ (state.openHandles, 0);

    const auto calls = UsbBus::calls();
    EXPECT_EQ (std::count (calls.begin(), calls.end(), "usb_close"), 1);
    EXPECT_EQ (std::count (calls.begin(), calls.end(), "usb_release_interface"), 1);
}

TEST_F (HidapiTest, ASecondInitChangesNothing)
{
    UsbBus::plugBootloader();
    ASSERT_NE (openBootloader(), nullptr);
    hid_set_nonblocking (opened, 1);
    // A copy taken after setting nonblocking, to compare fields once hid_init runs again.
    const auto before = *opened;

    EXPECT_EQ (hid_init(), 0);
    EXPECT_EQ (opened->device_handle, before.device_handle);
    // blocking stays 0, as hid_set_nonblocking(..., 1) left it, so the second init did not reset
    // it.
    EXPECT_EQ (opened->blocking, 0);
    EXPECT_EQ (opened->first_time, before.first_time);
    hid_set_nonblocking (opened, 0);
}

TEST_F (HidapiTest, AWriteIsOneSetReportWithoutTheReportIdByte)
{
    const auto id = UsbBus::plugBootloader();
    ASSERT_NE (openBootloader(), nullptr);

    const auto report = reportOf (1089, 0xAB);
    EXPECT_EQ (hid_write (opened, report.data(), report.size()), 1);

    const auto transfers = UsbBus::transfers();
    ASSERT_EQ (transfers.size(), 1u);
    const auto& t = transfers[0];
    // One control transfer: request type 0x21, request 0x09, value 0x0200 whatever the report ID
    // byte holds, index 0 and a 5000 ms timeout.
    EXPECT_EQ (t.requestType, 0x21);
    EXPECT_EQ (t.request, 0x09);
    EXPECT_EQ (t.value, 0x0200);
    EXPECT_EQ (t.index, 0);
    // 1088 is 1089 minus the report ID byte, which is left out of the data stage.
    EXPECT_EQ (t.length, 1088);
    EXPECT_EQ (t.timeout, 5000);
    EXPECT_EQ (t.data, std::vector<juce::uint8> (report.begin() + 1, report.end()));
    EXPECT_EQ (UsbBus::state (id).records, std::vector<std::vector<juce::uint8>>{ t.data });
}

TEST_F (HidapiTest, WriteLengthsOutsideWhatATransferCarriesFailWithoutSending)
{
    UsbBus::plug (deviceWith (0x1234, 0x5678));
    rescan();
    opened = hid_open (0x1234, 0x5678, nullptr);
    ASSERT_NE (opened, nullptr);

    struct Case
    {
        size_t length;
        int result;
        int dataStage;
    };
    // The data stage is the length minus the report ID byte: 1 gives 0 bytes and 65536 gives
    // 65535, the most a control transfer's 16-bit length holds; 0 and 65537 fail without a
    // transfer.
    const Case cases[] = { { 0, -1, -1 }, { 1, 1, 0 }, { 65536, 1, 65535 }, { 65537, -1, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        const auto before = UsbBus::transfers().size();
        // reportOf writes byte 0, so the zero-length case still gets one byte.
        const auto report = reportOf (std::max<size_t> (c.length, 1));

        EXPECT_EQ (hid_write (opened, report.data(), c.length), c.result);

        const auto transfers = UsbBus::transfers();
        if (c.dataStage < 0)
        {
            EXPECT_EQ (transfers.size(), before);
            continue;
        }

        ASSERT_EQ (transfers.size(), before + 1);
        EXPECT_EQ (transfers.back().length, c.dataStage);
    }
}

TEST_F (HidapiTest, NoDeviceGivesAFailureInsteadOfACrash)
{
    const auto report = reportOf (1089);
    unsigned char buffer[8]{};

    // A null device makes each call return -1 and hid_close return without effect.
    EXPECT_EQ (hid_write (nullptr, report.data(), report.size()), -1);
    EXPECT_EQ (hid_read (nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ (hid_set_nonblocking (nullptr, 1), -1);
    hid_close (nullptr);

    EXPECT_TRUE (UsbBus::transfers().empty());
}

TEST_F (HidapiTest, AWriteRetriesWithinFiveSecondsOfWallClock)
{
    using Reply = UsbBus::Reply;

    struct Case
    {
        const char* name;
        std::vector<Reply> replies;
        Reply otherwise;
        int attemptMilliseconds; // how long each failed attempt takes
        int result;
        size_t fewestAttempts, mostAttempts;
    };

    // When attempts fail at once only the 10 ms pauses use the 5000 ms budget, allowing up to 500
    // attempts; at 1000 ms an attempt, 1010 ms each with the pause, at most 5 fit; a device that
    // never answers uses the whole first timeout, leaving one attempt.
    const Case cases[] = {
        { "refused at once", {}, Reply::refuse(), 0, -1, 2, 500 },
        { "refused after a second", {}, Reply::refuse (1000), 1000, -1, 2, 5 },
        { "never answers", {}, Reply::noAnswer(), 5000, -1, 1, 1 },
        { "accepted at the third attempt", { Reply::refuse(), Reply::refuse() }, Reply::accept(), 0, 1, 3, 3 },
    };

    UsbBus::plugBootloader();
    ASSERT_NE (openBootloader(), nullptr);
    const auto report = reportOf (1089);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = UsbBus::transfers().size();
        // Queued replies are used first, then the default reply for every later transfer.
        UsbBus::setReplies (c.replies);
        UsbBus::setDefaultReply (c.otherwise);

        EXPECT_EQ (hid_write (opened, report.data(), report.size()), c.result);

        const auto all = UsbBus::transfers();
        // Only the transfers of this case, after those of earlier cases.
        const std::vector<UsbBus::ControlTransfer> attempts (all.begin() + (long) before, all.end());
        ASSERT_GE (attempts.size(), c.fewestAttempts);
        EXPECT_LE (attempts.size(), c.mostAttempts);
        EXPECT_EQ (attempts.front().timeout, 5000);

        // Each attempt gets what is left of the budget: the one before it and
        // the 10 ms pause after it have been taken off.
        for (size_t i = 1; i < attempts.size(); ++i)
        {
            EXPECT_GT (attempts[i].timeout, 0);
            EXPECT_LE (attempts[i].timeout, attempts[i - 1].timeout - c.attemptMilliseconds - 10);
        }
    }
}

TEST_F (HidapiTest, TheBootloaderKeepsEachRecordAndLeavesAfterTheRebootReport)
{
    const auto id = UsbBus::plugBootloader();
    ASSERT_NE (openBootloader(), nullptr);

    const auto first = reportOf (1089);
    auto second = reportOf (1089);
    second[100] = 0x42;
    const auto reboot = rebootReport();

    for (const auto& report : { first, second, reboot })
        EXPECT_EQ (hid_write (opened, report.data(), report.size()), 1);

    const auto state = UsbBus::state (id);
    // The reboot report is counted, not kept as a record, so two records remain.
    ASSERT_EQ (state.records.size(), 2u);
    EXPECT_EQ (state.records[1], std::vector<juce::uint8> (second.begin() + 1, second.end()));
    EXPECT_EQ (state.rebootReports, 1);
    // The device is still on the bus after the reboot report; it leaves at the next enumeration,
    // which then finds no bootloader.
    EXPECT_TRUE (state.onBus);

    EXPECT_EQ (hid_enumerate (UsbBus::bootloaderVendorId, UsbBus::bootloaderProductId), nullptr);
    EXPECT_FALSE (UsbBus::state (id).onBus);
}
