#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// Flashes a firmware image ("*.img") into the controller through its USB HID
// bootloader, behind a modal progress window: waits for the bootloader, writes
// the image record by record as output reports, then sends the report that
// reboots the controller. Run it with runThread; it reports nothing back.
class FirmwareUpdater : public juce::ThreadWithProgressWindow
{
public:
    // How long the job waits and pauses, in milliseconds.
    struct Timings
    {
        int waitPeriod = 3000;   // for the bootloader to show up, before asking the user
        int pollPause = 525;     // between two looks for the bootloader
        int recordWindow = 1000; // to get one record written, from its first attempt
        int pause = 25;          // after a failed write, and before the reboot report
        int afterReboot = 3000;  // for the controller to restart
    };

    static constexpr int recordSize = 1088;
    static constexpr int reportSize = recordSize + 1; // byte 0 is the report id, never sent

    explicit FirmwareUpdater (juce::File file);
    FirmwareUpdater (juce::File file, Timings timings);
    ~FirmwareUpdater() override;

    void run() override;

    // Asked on the worker thread when the bootloader did not show up within a
    // wait period; true waits again. Shows the warning box with "Retry" unless
    // replaced.
    std::function<bool()> askToRetry;

    // Called on the message thread once the window has closed, when the image
    // could not be read or written completely. Shows a warning box unless
    // replaced.
    std::function<void()> onUpdateFailed;

    // Called on the message thread once the window has closed, when the
    // bootloader was on the bus but could not be opened (usually the user may
    // not open its device node). Shows a warning box unless replaced.
    std::function<void()> onBootloaderNotOpened;

private:
    enum class Upload
    {
        imageNotOpened,
        imageWritten,
        stoppedAtRecord // a record was not read or not written: the bootloader keeps waiting for it
    };

    // What the user is told once the window has closed.
    enum class Outcome
    {
        finished, // flashed, or ended by the user or by an image that did not open
        bootloaderNotOpened,
        updateFailed
    };

    void threadComplete (bool userPressedCancel) override;

    bool waitForBootloader();
    Upload bootloaderUploadFirmware();
    void bootloaderReset();
    void pause (int milliseconds);

    const juce::File file;
    const Timings timings;
    std::atomic<Outcome> outcome{ Outcome::finished };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdater)
};
