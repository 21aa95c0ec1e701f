#include "PresetLoader.h"

#include "device/DeviceController.h"

#include <cmath>

PresetLoader::Progress::Progress (juce::int64 fileSizeInBytes)
{
    // Whole seconds, rounded down: files under one second's worth fill the bar at once.
    const auto totalTime = (double) (fileSizeInBytes / bytesPerSecond);
    increment = totalTime > 0.0 ? 1.0 / totalTime / (1000.0 / tickMilliseconds) : 1.0;
}

double PresetLoader::Progress::next()
{
    current = juce::jmin (1.0, current + increment);
    return current;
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

    Progress progress (file.getSize());

    requestSent = true;
    sendPreset (file);

    while (! responseReceived && ! threadShouldExit())
    {
        setProgress (progress.next());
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
