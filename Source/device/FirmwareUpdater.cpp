/*
 * Flashes a firmware image into the controller over USB HID from a worker thread that runs behind
 * a modal progress window. run drives everything in order: it waits for the bootloader to appear
 * on the bus, opens it, writes the image one record at a time as output reports, then sends the
 * reboot report and waits for the controller to restart. The worker only records an Outcome in an
 * atomic. threadComplete reads that Outcome on the message thread and calls the matching
 * replaceable callback. By default those callbacks show the warning boxes defined below.
 */
#include "FirmwareUpdater.h"

#include "device/DeviceController.h"

#include <juce_hid/juce_hid.h>

#include <array>

namespace
{
void trace (const juce::String& text) { juce::Logger::outputDebugString (text); }

bool askTheUserToRetry()
{
    return juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::WarningIcon,
        "Failed to update device",
        "The device refused to enter update mode. To force it into update mode, briefly press the Update button on "
        "the back of the unit and retry.",
        "Retry");
}

void tellTheUserTheUpdateFailed()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            "Failed to update device",
                                            "The firmware could not be written completely. The device stays in update "
                                            "mode: start the update again to retry.");
}

void tellTheUserTheBootloaderCannotBeOpened()
{
    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon,
        "Failed to update device",
        "The device is in update mode, but it could not be opened. This is usually a matter of permissions: the "
        "udev rule described in the README gives you access to it. The device stays in update mode until the update "
        "is started again.");
}
} // namespace

FirmwareUpdater::FirmwareUpdater (juce::File imageFile) : FirmwareUpdater (std::move (imageFile), Timings{}) {}

FirmwareUpdater::FirmwareUpdater (juce::File imageFile, Timings jobTimings)
    : juce::ThreadWithProgressWindow ("Firmware Update", true, false, 10000)
    , askToRetry (askTheUserToRetry)
    , onUpdateFailed (tellTheUserTheUpdateFailed)
    , onBootloaderNotOpened (tellTheUserTheBootloaderCannotBeOpened)
    , file (std::move (imageFile))
    , timings (jobTimings)
{
}

FirmwareUpdater::~FirmwareUpdater() = default;

void FirmwareUpdater::run()
{
    // A negative progress value makes the window's bar indeterminate while nothing can be
    // measured.
    setProgress (-1.0);
    setStatusMessage ("Waiting for device...");

    // askToRetry runs here on the worker thread. A null callback or a false answer ends the job
    // with the Outcome still finished, so nothing further is shown.
    while (! waitForBootloader())
    {
        trace ("timed out waiting for bootloader");

        if (askToRetry == nullptr || ! askToRetry())
            return;
    }

    trace ("Bootloader found");
    auto bootloader =
        hid::getDeviceInfo (DeviceController::bootloaderVendorId, DeviceController::bootloaderProductId).connect();

    // Finding the device and opening it are separate steps, so the bootloader can be visible on
    // the bus yet fail to open.
    if (! hid::isConnected())
    {
        trace ("Could not connect Bootloader");
        outcome = Outcome::bootloaderNotOpened;
        return;
    }

    bootloader.setNonblocking (false);

    setStatusMessage ("Flashing firmware...");

    // Only a stopped record skips the reboot. An image that would not open goes on to the reboot
    // report with the Outcome left at finished.
    if (bootloaderUploadFirmware() == Upload::stoppedAtRecord)
    {
        // No reboot report: the controller stays in its bootloader, where a
        // second attempt finds it at once.
        outcome = Outcome::updateFailed;
        return;
    }

    setStatusMessage ("Rebooting device...");
    setProgress (-1.0);
    // The short pause before the reboot report and the longer one after it keep the window up
    // until the controller has restarted.
    pause (timings.pause);
    bootloaderReset();
    pause (timings.afterReboot);
}

// The cancel flag is ignored. Whatever run stored in outcome alone decides what the user is told,
// and a missing callback is skipped.
void FirmwareUpdater::threadComplete (bool)
{
    const auto tell = [] (const std::function<void()>& tellTheUser)
    {
        if (tellTheUser != nullptr)
            tellTheUser();
    };

    switch (outcome.load())
    {
        case Outcome::bootloaderNotOpened: tell (onBootloaderNotOpened); break;
        case Outcome::updateFailed: tell (onUpdateFailed); break;
        case Outcome::finished: break;
    }
}

bool FirmwareUpdater::waitForBootloader()
{
    const auto start = juce::Time::getMillisecondCounter();
    // Unsigned arithmetic lets the deadline wrap with the 32-bit millisecond counter.
    const auto deadline = start + (juce::uint32) timings.waitPeriod;

    // The looks keep to a fixed schedule from the start of the period, so a slow
    // look or a late wake-up does not cost one: with the usual timings, six looks
    // at about 0, 525, ..., 2625 ms and the time-out at about 3150 ms.
    for (juce::uint32 look = 1;; ++look)
    {
        if (hid::isDeviceAvailable (DeviceController::bootloaderVendorId, DeviceController::bootloaderProductId))
            return true;

        trace ("waiting for bootloader to become available...");

        const auto target = start + look * (juce::uint32) timings.pollPause;
        juce::Time::waitForMillisecondCounter (target);

        // The signed view of the difference keeps this comparison right across a counter wrap.
        // With the usual timings, look 6 targets 3150 against a deadline of 3000, so the
        // difference is -150 and the wait ends.
        if ((juce::int32) (deadline - target) <= 0)
            return false;
    }
}

FirmwareUpdater::Upload FirmwareUpdater::bootloaderUploadFirmware()
{
    const auto size = file.getSize();
    juce::FileInputStream image (file);

    if (! image.openedOk())
        return Upload::imageNotOpened;

    // Byte 0 is the report id and stays 0. Record bytes start at index 1.
    std::array<juce::uint8, reportSize> report{};

    for (int recordIndex = 0;; ++recordIndex)
    {
        // Read the whole record, however many reads the file system needs.
        int bytesRead = 0;

        while (bytesRead < recordSize)
        {
            const auto n = image.read (report.data() + 1 + bytesRead, recordSize - bytesRead);

            if (n <= 0)
                break;

            bytesRead += n;
        }

        if (image.getStatus().failed())
        {
            trace ("failed to read firmware record " + juce::String (recordIndex) + ": "
                   + image.getStatus().getErrorMessage());
            return Upload::stoppedAtRecord;
        }

        // A read that yields nothing, with no error, is the end of the image. An empty file
        // therefore ends here before the progress division runs.
        if (bytesRead == 0)
            return Upload::imageWritten;

        // A short final record is padded with zeros up to the full report size.
        std::fill (report.begin() + 1 + bytesRead, report.end(), juce::uint8{ 0 });

        const auto start = juce::Time::getMillisecondCounter();
        // For example, record 2 of a 3264-byte image shows 2 × 1088 / 3264 ≈ 0.67.
        setProgress ((double) recordIndex * recordSize / (double) size);
        report[0] = 0;

        bool written = false;

        // Each record gets its own window of recordWindow ms, measured from its first attempt.
        // Failed writes are retried every pause ms until that window is used up.
        while (! written && juce::Time::getMillisecondCounter() - start < (juce::uint32) timings.recordWindow)
        {
            written = hid::getConnectedDevice().write (report.data(), report.size()).wasOk();

            if (! written)
                pause (timings.pause);
        }

        if (! written)
        {
            trace ("failed to write firmware record " + juce::String (recordIndex));
            return Upload::stoppedAtRecord;
        }
    }
}

void FirmwareUpdater::bootloaderReset()
{
    std::array<juce::uint8, reportSize> report{};
    report[1] = report[2] = report[3] = 0xFF;
    hid::getConnectedDevice().write (report.data(), report.size());
}

void FirmwareUpdater::pause (int milliseconds)
{
    juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds);
}
