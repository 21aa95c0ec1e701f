#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Uploads a preset file to the controller behind a modal progress window and
// waits for the controller's answer, which the device controller broadcasts as
// the action message "Ack" or "Nack". An upload that could not leave whole
// ("NotSent") ends the wait too, as a failure: no answer will come for it. The
// job never touches MIDI: its owner supplies the send step, which hands the
// upload to the message thread. The bar follows the bytes that have really
// left (the link paces a long upload to what the controller's USB port
// carries), and stays full once all have, until the answer comes.
class PresetLoader : public juce::ThreadWithProgressWindow, public juce::ActionListener
{
public:
    // How much of the upload has left: `bytesSent` of the `totalBytes` of the
    // whole message. Called from any thread, for as long as the send goes on,
    // even after the job is gone.
    using BytesSent = std::function<void (int bytesSent, int totalBytes)>;

    // The bar's value from the bytes reported sent: busy (-1) until the first
    // report, then the share sent, 0 to 1. Reports come from any thread.
    class Progress
    {
    public:
        void bytesSent (int sent, int total);
        double get() const { return value.load(); }

        static constexpr int tickMilliseconds = 100;

    private:
        std::atomic<double> value{ -1.0 };
    };

    explicit PresetLoader (juce::File file);
    ~PresetLoader() override;

    // The send step, called once on the worker thread with the file and where
    // to report the bytes sent; it must only post the upload and return.
    std::function<void (juce::File, BytesSent)> sendPreset;

    void run() override;
    void actionListenerCallback (const juce::String& message) override;

    // The value last handed to the window.
    double getShownProgress() const { return shown.load(); }

private:
    juce::String getResponse();

    const juce::File file;
    const std::shared_ptr<Progress> progress = std::make_shared<Progress>(); // shared with the send
    std::atomic<double> shown{ -1.0 };

    std::mutex responseLock; // a later answer may replace the response while the worker reads it
    juce::String response;
    std::atomic<bool> responseReceived{ false };
    std::atomic<bool> requestSent{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLoader)
};
