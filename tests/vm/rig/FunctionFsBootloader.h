#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The controller's firmware bootloader as a USB host meets it: one HID
// interface (a vendor page with one 1088-byte output report and an interrupt
// IN endpoint), served from user space through FunctionFS. Its thread answers
// the control requests on ep0 and keeps the data stage of every SET_REPORT, in
// order. The host's SET_REPORT transfer is held until that data stage is read,
// so none can be lost, however fast the host writes.
class FunctionFsBootloader
{
public:
    static constexpr int reportSize = 1088;

    // `instance` is the functionfs instance of the gadget's FunctionFS function;
    // it is mounted on `mountPoint` by start().
    FunctionFsBootloader (const juce::String& instance, const juce::File& mountPoint);
    ~FunctionFsBootloader();

    // Mounts the instance, writes the descriptors and starts serving; the
    // gadget can be plugged once this has returned true.
    bool start();
    void stop();

    // Called on the bootloader's thread once the reboot report's data stage
    // has been read (and stored). Set it before start().
    std::function<void()> onRebootReport;

    // How long the bootloader takes to store one report, as a controller's
    // flash memory does; the host's transfer lasts that much longer.
    std::atomic<int> storeMilliseconds{ 0 };

    // Every SET_REPORT data stage received so far, the reboot report included.
    std::vector<juce::MemoryBlock> getReports() const;
    void clearReports();

    // The reboot report: FF FF FF followed by 1085 zero bytes.
    static bool isRebootReport (const juce::MemoryBlock& report);

private:
    void serve();
    void handleSetup (const void* request);
    void store (juce::MemoryBlock report);

    const juce::String instance;
    const juce::File mountPoint;
    bool mounted = false;
    int ep0 = -1;
    int stopEvent = -1;
    std::thread thread;

    mutable std::mutex reportsLock;
    std::vector<juce::MemoryBlock> reports;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FunctionFsBootloader)
};
