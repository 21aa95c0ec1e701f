#include "PresetLoader.h"

#include "device/DeviceController.h"

void PresetLoader::Progress::bytesSent (int sent, int total)
{
    value = total > 0 ? juce::jlimit (0.0, 1.0, (double) sent / (double) total) : 1.0;
}

//==============================================================================
PresetLoader::PresetLoader (juce::File presetFile)
    : juce::ThreadWithProgressWindow ("Preset Upload", true, true, 10000), file (std::move (presetFile))
{
}

PresetLoader::~PresetLoader() = default;

void PresetLoader::run()
{
    if (sendPreset == nullptr)
        return;

    setProgress (-1.0);

    requestSent = true;
    sendPreset (file, [sharedProgress = progress] (int sent, int total) { sharedProgress->bytesSent (sent, total); });

    while (! responseReceived && ! threadShouldExit())
    {
        shown = progress->get();
        setProgress (shown);
        juce::Thread::sleep (Progress::tickMilliseconds);
    }

    juce::Thread::sleep (Progress::tickMilliseconds);

    const auto answer = getResponse();

    if (answer == DeviceController::ackMessage)
        juce::Logger::outputDebugString ("Preset sent");
    else if (answer == DeviceController::nackMessage || answer == DeviceController::notSentMessage)
        juce::Logger::outputDebugString ("Failed to send preset");
}

void PresetLoader::actionListenerCallback (const juce::String& message)
{
    if (! requestSent
        || (message != DeviceController::ackMessage && message != DeviceController::nackMessage
            && message != DeviceController::notSentMessage))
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
