#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <mutex>

// Uploads a preset file to the controller behind a modal progress window and
// waits for the controller's answer, which the device controller broadcasts as
// the action message "Ack" or "Nack". An upload that could not leave whole
// ("NotSent") ends the wait too, as a failure: no answer will come for it. The
// job never touches MIDI: its owner supplies the send step, which hands the
// upload to the message thread.
class PresetLoader : public juce::ThreadWithProgressWindow, public juce::ActionListener
{
public:
    // The progress bar's course: an estimate of the transfer time from the
    // file's size, one step per tick, full at the end of the estimate and kept
    // there until the answer comes. Never beyond full.
    class Progress
    {
    public:
        explicit Progress (juce::int64 fileSizeInBytes);

        // The value for the next tick, 0 to 1.
        double next();

        static constexpr int bytesPerSecond = 81000;
        static constexpr int tickMilliseconds = 100;

    private:
        double increment;
        double current = 0.0;
    };

    explicit PresetLoader (juce::File file);
    ~PresetLoader() override;

    // The send step, called once on the worker thread with the file; it must
    // only post the upload and return.
    std::function<void (juce::File)> sendPreset;

    void run() override;
    void actionListenerCallback (const juce::String& message) override;

private:
    juce::String getResponse();

    const juce::File file;

    std::mutex responseLock; // a later answer may replace the response while the worker reads it
    juce::String response;
    std::atomic<bool> responseReceived{ false };
    std::atomic<bool> requestSent{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLoader)
};
