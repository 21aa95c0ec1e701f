// The firmware update job run for real, behind its progress window, against the
// emulated bootloader on the in-memory USB bus.

#include "device/DeviceController.h"
#include "device/FirmwareUpdater.h"
#include "doubles/InMemoryMidiPorts.h"
#include "doubles/UsbBus.h"
#include "support/AlertWindows.h"
#include "support/JucePrinters.h"
#include "support/MessageLoop.h"
#include "support/Traces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Shorter than the real ones, in the same proportions: a wait period still
// holds six looks for the bootloader.
const FirmwareUpdater::Timings fastTimings{ 600, 105, 1000, 5, 20 };

Bytes imageBytes (size_t size)
{
    Bytes bytes (size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (juce::uint8) ((i * 7 + 3) % 251);
    return bytes;
}

Bytes recordOf (const Bytes& image, size_t index)
{
    Bytes record (UsbBus::recordSize, 0);
    const auto begin = index * UsbBus::recordSize;
    const auto end = std::min (image.size(), begin + UsbBus::recordSize);
    std::copy (image.begin() + (long) begin, image.begin() + (long) end, record.begin());
    return record;
}

Bytes rebootReport()
{
    Bytes report (UsbBus::recordSize, 0);
    report[0] = report[1] = report[2] = 0xFF;
    return report;
}

// What reached the bootloader's output report, in order.
std::vector<Bytes> reportsOnTheWire()
{
    std::vector<Bytes> reports;

    for (const auto& transfer : UsbBus::transfers())
    {
        EXPECT_EQ (transfer.requestType, 0x21);
        EXPECT_EQ (transfer.request, 0x09);
        EXPECT_EQ (transfer.value, 0x0200);
        if (transfer.result >= 0)
            reports.push_back (transfer.data);
    }

    return reports;
}

int countCalls (const std::string& name)
{
    const auto calls = UsbBus::calls();
    return (int) std::count (calls.begin(), calls.end(), name);
}

class FirmwareUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UsbBus::reset();
        ASSERT_TRUE (folder.createDirectory());
    }

    juce::File writeImage (const Bytes& bytes)
    {
        auto file = folder.getChildFile ("firmware.img");
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    // Runs the job behind its window; the questions it asks are answered by
    // `retryAnswers` in turn (Cancel when they run out).
    void runJob (const juce::File& image, std::vector<bool> retryAnswers = {})
    {
        FirmwareUpdater job (image, fastTimings);

        job.askToRetry = [this, retryAnswers]
        {
            EXPECT_FALSE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            const auto index = (size_t) questionsAsked++;
            return index < retryAnswers.size() && retryAnswers[index];
        };

        job.onUpdateFailed = [this]
        {
            JUCE_ASSERT_MESSAGE_THREAD
            ++failuresReported;
        };

        job.onBootloaderNotOpened = [this, &job]
        {
            JUCE_ASSERT_MESSAGE_THREAD
            EXPECT_FALSE (job.isThreadRunning());
            EXPECT_FALSE (job.getAlertWindow()->isVisible()) << "told while the progress window was still up";
            ++notOpenedReported;
        };

        job.runThread (juce::Thread::Priority::normal);
    }

    // ctest runs the tests of this file in parallel processes: each one needs
    // a folder of its own, or one test's clean-up deletes another's image.
    // The folder goes with the fixture.
    juce::TemporaryFile folderName{ "FirmwareUpdate" };
    juce::File folder = folderName.getFile();
    std::atomic<int> questionsAsked{ 0 };
    int failuresReported = 0;
    int notOpenedReported = 0;
};

UsbBus::DeviceSpec bootloaderThat (const std::function<void (UsbBus::DeviceSpec&)>& change)
{
    UsbBus::DeviceSpec spec;
    spec.vendorId = UsbBus::bootloaderVendorId;
    spec.productId = UsbBus::bootloaderProductId;
    change (spec);
    return spec;
}
} // namespace

TEST_F (FirmwareUpdate, ImageReachesTheBootloaderAsZeroFilledRecordsThenTheRebootReport)
{
    struct Case
    {
        size_t imageSize;
        size_t records;
    };

    const Case cases[] = { { 2176, 2 }, { 1100, 2 }, { 1088, 1 }, { 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.imageSize);
        UsbBus::reset();
        const auto bootloader = UsbBus::plugBootloader();
        const auto image = imageBytes (c.imageSize);

        StderrCapture capture;
        runJob (writeImage (image));

        std::vector<Bytes> expected;
        for (size_t i = 0; i < c.records; ++i)
            expected.push_back (recordOf (image, i));

        EXPECT_EQ (UsbBus::state (bootloader).records, expected);
        EXPECT_EQ (UsbBus::state (bootloader).rebootReports, 1);

        expected.push_back (rebootReport());
        EXPECT_EQ (reportsOnTheWire(), expected);

        EXPECT_EQ (applicationTraces (capture), juce::StringArray ("Bootloader found"));
        EXPECT_EQ (questionsAsked, 0);
        EXPECT_EQ (failuresReported, 0);
    }
}

TEST_F (FirmwareUpdate, ShortRecordIsFilledWithZeros)
{
    UsbBus::plugBootloader();
    const auto image = imageBytes (1100);

    runJob (writeImage (image));

    const auto reports = reportsOnTheWire();
    ASSERT_EQ (reports.size(), 3u);
    EXPECT_TRUE (std::equal (reports[1].begin(), reports[1].begin() + 12, image.begin() + 1088));
    EXPECT_TRUE (std::all_of (reports[1].begin() + 12, reports[1].end(), [] (auto b) { return b == 0; }));
}

TEST_F (FirmwareUpdate, BootloaderShowingUpAtTheFourthLookIsFoundWithoutAsking)
{
    // Each look enumerates the bus once.
    UsbBus::DeviceSpec bootloader;
    bootloader.vendorId = UsbBus::bootloaderVendorId;
    bootloader.productId = UsbBus::bootloaderProductId;
    UsbBus::plugAtRescan (4, bootloader);

    StderrCapture capture;
    runJob (writeImage (imageBytes (100)));

    const juce::String waiting ("waiting for bootloader to become available...");
    EXPECT_EQ (applicationTraces (capture), juce::StringArray (waiting, waiting, waiting, "Bootloader found"));
    EXPECT_EQ (questionsAsked, 0);
    EXPECT_EQ (reportsOnTheWire().size(), 2u);
}

TEST_F (FirmwareUpdate, BootloaderThatNeverShowsUpAsksAfterEachWaitPeriodUntilCancel)
{
    StderrCapture capture;
    runJob (writeImage (imageBytes (100)), { true });

    juce::StringArray expected;
    for (int period = 0; period < 2; ++period)
    {
        for (int look = 0; look < 6; ++look)
            expected.add ("waiting for bootloader to become available...");
        expected.add ("timed out waiting for bootloader");
    }

    EXPECT_EQ (applicationTraces (capture), expected);
    EXPECT_EQ (questionsAsked, 2); // Retry, then Cancel
    EXPECT_EQ (countCalls ("usb_find_devices"), 12);
    EXPECT_TRUE (UsbBus::transfers().empty());
    EXPECT_EQ (failuresReported, 0);
}

TEST_F (FirmwareUpdate, BootloaderThatCannotBeOpenedEndsTheJobAndTellsTheUserOnce)
{
    struct Case
    {
        const char* label;
        UsbBus::DeviceSpec spec;
    };

    const Case cases[] = {
        // What a user without access to the device node meets.
        { "cannot be opened", bootloaderThat ([] (auto& s) { s.canOpen = false; }) },
        { "held by a driver that stays",
          bootloaderThat ([] (auto& s) { s.kernelDriver = "usbhid", s.canDetach = false; }) },
        { "interface cannot be claimed", bootloaderThat ([] (auto& s) { s.canClaim = false; }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        UsbBus::reset();
        const auto bootloader = UsbBus::plug (c.spec);
        notOpenedReported = 0;

        StderrCapture capture;
        runJob (writeImage (imageBytes (2176)));

        EXPECT_EQ (applicationTraces (capture), juce::StringArray ("Bootloader found", "Could not connect Bootloader"));
        EXPECT_TRUE (UsbBus::transfers().empty());
        EXPECT_EQ (questionsAsked, 0);
        EXPECT_EQ (notOpenedReported, 1);
        EXPECT_EQ (failuresReported, 0);

        // Nothing reboots it: the controller waits in update mode.
        EXPECT_TRUE (UsbBus::state (bootloader).onBus);
        EXPECT_EQ (UsbBus::state (bootloader).rebootReports, 0);
    }
}

TEST_F (FirmwareUpdate, BootloaderThatCannotBeOpenedShowsOneWarningAboutPermissions)
{
    UsbBus::plug (bootloaderThat ([] (auto& s) { s.canOpen = false; }));

    {
        // The job's own warning, not replaced.
        FirmwareUpdater job (writeImage (imageBytes (100)), fastTimings);
        job.runThread (juce::Thread::Priority::normal);
    }

    EXPECT_TRUE (MessageLoop::runUntil ([] { return ! AlertWindows::shown().empty(); }));
    EXPECT_TRUE (MessageLoop::runPosted()); // a second box would be up by now
    const auto boxes = AlertWindows::shown();
    AlertWindows::dismissAll();

    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Failed to update device");

    for (const auto* words : { "update mode",
                               "could not be opened",
                               "permissions",
                               "udev rule",
                               "README",
                               "stays in update mode until the update is started again" })
        EXPECT_TRUE (boxes[0].message.contains (words)) << words << " missing in: " << boxes[0].message;
}

TEST_F (FirmwareUpdate, RecordNotWrittenStopsTheUploadWithoutRebootAndTellsTheUser)
{
    const auto bootloader = UsbBus::plugBootloader();
    const auto image = imageBytes (3 * 1088);
    const auto file = writeImage (image);

    // The first record goes through; from then on the bootloader refuses every
    // attempt, and the layer gives up on the write only after its own budget,
    // long past the record's window.
    UsbBus::setReplies ({ UsbBus::Reply::accept() });
    UsbBus::setDefaultReply (UsbBus::Reply::refuse());

    {
        StderrCapture capture;
        runJob (file);

        EXPECT_EQ (applicationTraces (capture),
                   juce::StringArray ("Bootloader found", "failed to write firmware record 1"));
    }

    EXPECT_EQ (UsbBus::state (bootloader).records, std::vector<Bytes>{ recordOf (image, 0) });
    EXPECT_EQ (UsbBus::state (bootloader).rebootReports, 0);
    EXPECT_EQ (failuresReported, 1);

    // The controller is still in its bootloader: a second attempt finds it at
    // once and writes the whole image.
    UsbBus::setDefaultReply (UsbBus::Reply::accept());
    StderrCapture capture;
    runJob (file);

    EXPECT_EQ (applicationTraces (capture), juce::StringArray ("Bootloader found"));
    EXPECT_EQ (UsbBus::state (bootloader).records.size(), 4u);
    EXPECT_EQ (UsbBus::state (bootloader).rebootReports, 1);
    EXPECT_EQ (failuresReported, 1);
}

TEST_F (FirmwareUpdate, ImageThatCannotBeReadStopsLikeAnUnwrittenRecord)
{
    // A folder opens like a file but every read of it fails.
    const auto bootloader = UsbBus::plugBootloader();

    StderrCapture capture;
    runJob (folder);

    const auto traces = applicationTraces (capture);
    ASSERT_EQ (traces.size(), 2);
    EXPECT_EQ (traces[0], "Bootloader found");
    EXPECT_TRUE (traces[1].startsWith ("failed to read firmware record 0: ")) << traces[1];
    EXPECT_TRUE (UsbBus::transfers().empty());
    EXPECT_EQ (UsbBus::state (bootloader).rebootReports, 0);
    EXPECT_EQ (failuresReported, 1);
}

TEST_F (FirmwareUpdate, ImageThatCannotBeOpenedStillRebootsTheController)
{
    const auto bootloader = UsbBus::plugBootloader();

    runJob (folder.getChildFile ("missing.img"));

    EXPECT_EQ (reportsOnTheWire(), std::vector<Bytes>{ rebootReport() });
    EXPECT_EQ (UsbBus::state (bootloader).rebootReports, 1);
    EXPECT_EQ (failuresReported, 0);
}

TEST_F (FirmwareUpdate, ControllersBootloaderCheckRunsSafelyWhileTheJobWrites)
{
    // The device controller's check runs on the message thread, far more often
    // than once a second, while the job's worker writes records that each take
    // a while on the wire.
    InMemoryMidiPorts ports;
    const MidiPortAccess::ScopedUse use (ports);
    Device device (juce::ValueTree (ID::DEVICE));
    DeviceController controller (device, DeviceController::Supervision::byCaller);

    struct Ticker : juce::Timer
    {
        void timerCallback() override
        {
            controller->timerCallback();
            sawUpdateMode = sawUpdateMode || device->getConnectionStatus() == Device::ConnectionStatus::UpdateMode;
        }

        DeviceController* controller = nullptr;
        Device* device = nullptr;
        bool sawUpdateMode = false;
    } ticker;

    ticker.controller = &controller;
    ticker.device = &device;

    const auto bootloader = UsbBus::plugBootloader();
    // Each record takes 50 ms on the wire, so a busy machine still gets checks
    // in between; what matters is that they overlap the writes at all.
    UsbBus::setDefaultReply (UsbBus::Reply::accept (50));
    const auto image = imageBytes (20 * 1088);

    ticker.startTimer (5);
    runJob (writeImage (image));
    ticker.stopTimer();

    std::vector<Bytes> expected;
    for (size_t i = 0; i < 20; ++i)
        expected.push_back (recordOf (image, i));

    EXPECT_EQ (UsbBus::state (bootloader).records, expected);
    EXPECT_EQ (UsbBus::state (bootloader).rebootReports, 1);
    EXPECT_TRUE (ticker.sawUpdateMode);

    // The worker looks for the bootloader only before it connects: every search
    // of the bus between its first and last write is one of the controller's checks.
    const auto calls = UsbBus::calls();
    const auto firstWrite = std::find (calls.begin(), calls.end(), "usb_control_msg");
    const auto lastWrite = std::find (calls.rbegin(), calls.rend(), "usb_control_msg").base();
    ASSERT_NE (firstWrite, calls.end());
    EXPECT_GT (std::count (firstWrite, lastWrite, "usb_find_devices"), 0);
}
