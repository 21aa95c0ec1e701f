#pragma once

#include "device/SysexWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Uploads a preset file to the controller behind a modal progress window and
// waits for the controller's answer, which the device controller broadcasts as
// the action message "Ack" or "Nack". An upload that could not leave whole, or
// whose answer cannot come any more ("NotSent"), ends the wait too, as a
// failure. The job never touches MIDI: its owner supplies the send step, which
// hands the upload to the message thread. The bar follows the bytes that have
// really left (the link paces a long upload to what the controller's USB port
// carries), and stays full once all have, until the answer comes.
//
// Only an answer that comes once the upload's last bytes have left is its
// answer: one that comes earlier answers something else (an upload cancelled
// just before). When the device controller reports that an answer may have
// been lost on its way in ("AnswerMayBeLost") while the job waits for its own,
// the window says so; the job still ends with an answer that does arrive, or
// with Cancel.
//
// However the job ends, its upload is stopped: a Cancel, or a quit that asks
// the job to stop, stops it at once (no further chunk leaves, and what has
// left is ended with an F7), and a send step that has not run yet sends
// nothing.
class PresetLoader : public juce::ThreadWithProgressWindow, public juce::ActionListener, private juce::Thread::Listener
{
public:
    // The upload as the job and its send share it (see SysexWriter::Handle).
    // The bytes reported sent make the bar's value: busy (-1) until the first
    // report, then the share sent, 0 to 1. Used from any thread, for as long
    // as the send goes on, even after the job is gone.
    class Upload : public SysexWriter::Handle
    {
    public:
        void bytesSent (int sent, int total) override;
        double getProgress() const { return value.load(); }

        static constexpr int tickMilliseconds = 100;

    private:
        std::atomic<double> value{ -1.0 };
    };

    // What the send step hands on with the file: where the bytes sent are
    // reported, and through which the job stops them.
    using BytesSent = std::shared_ptr<Upload>;

    // The window's status while the job waits for an answer that may be lost.
    static constexpr const char* answerMayBeLostStatus =
        "The controller's answer may have been lost on its way in. Press Cancel to stop waiting.";

    explicit PresetLoader (juce::File file);
    ~PresetLoader() override;

    // The send step, called once on the worker thread with the file and its
    // upload; it must only post the upload and return.
    std::function<void (juce::File, BytesSent)> sendPreset;

    void run() override;
    void actionListenerCallback (const juce::String& message) override;

    // The value last handed to the window, and the status message it was given.
    double getShownProgress() const { return shown.load(); }
    juce::String getShownStatus() const;

private:
    // Whoever asks the job to stop (the window's Cancel, a quit) stops its upload at once.
    void exitSignalSent() override;

    juce::String getResponse();

    const juce::File file;
    const std::shared_ptr<Upload> upload = std::make_shared<Upload>();
    std::atomic<double> shown{ -1.0 };

    mutable std::mutex responseLock; // a later answer may replace the response while the worker reads it
    juce::String response;
    juce::String status;
    std::atomic<bool> responseReceived{ false };
    std::atomic<bool> requestSent{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLoader)
};
