#include "PresetLoader.h"

#include "device/DeviceController.h"

void PresetLoader::Upload::bytesSent (int sent, int total)
{
    value = total > 0 ? juce::jlimit (0.0, 1.0, (double) sent / (double) total) : 1.0;
}

//==============================================================================
PresetLoader::PresetLoader (juce::File presetFile)
    : juce::ThreadWithProgressWindow ("Preset Upload", true, true, 10000), file (std::move (presetFile))
{
    addListener (this);
}

PresetLoader::~PresetLoader()
{
    // The base stops the thread once this part is gone: no call may reach it then.
    removeListener (this);
    upload->cancel();
}

void PresetLoader::run()
{
    if (sendPreset == nullptr)
        return;

    setProgress (-1.0);

    requestSent = true;
    sendPreset (file, upload);

    while (! responseReceived && ! threadShouldExit())
    {
        shown = upload->getProgress();
        setProgress (shown);
        juce::Thread::sleep (Upload::tickMilliseconds);
    }

    // What has not left by now never will.
    upload->cancel();

    juce::Thread::sleep (Upload::tickMilliseconds);

    const auto answer = getResponse();

    if (answer == DeviceController::ackMessage)
        juce::Logger::outputDebugString ("Preset sent");
    else if (answer == DeviceController::nackMessage || answer == DeviceController::notSentMessage)
        juce::Logger::outputDebugString ("Failed to send preset");
}

void PresetLoader::exitSignalSent() { upload->cancel(); }

void PresetLoader::actionListenerCallback (const juce::String& message)
{
    if (! requestSent)
        return;

    const auto isAnswer = message == DeviceController::ackMessage || message == DeviceController::nackMessage;

    if (message == DeviceController::answerMayBeLostMessage)
    {
        // Only an upload that has left whole waits for an answer.
        if (upload->haveLastBytesLeft() && ! responseReceived)
        {
            {
                const std::lock_guard<std::mutex> guard (responseLock);
                status = answerMayBeLostStatus;
            }

            setStatusMessage (answerMayBeLostStatus);
        }

        return;
    }

    if (! isAnswer && message != DeviceController::notSentMessage)
        return;

    // An answer before the upload's last bytes have left answers something else.
    if (isAnswer && ! upload->haveLastBytesLeft())
        return;

    {
        const std::lock_guard<std::mutex> guard (responseLock);

        // An upload that did not leave whole was not sent, whatever comes after.
        if (response == DeviceController::notSentMessage)
            return;

        response = message;
    }

    responseReceived = true;
}

juce::String PresetLoader::getResponse()
{
    const std::lock_guard<std::mutex> guard (responseLock);
    return response;
}

juce::String PresetLoader::getShownStatus() const
{
    const std::lock_guard<std::mutex> guard (responseLock);
    return status;
}
