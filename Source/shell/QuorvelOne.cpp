#include "QuorvelOne.h"

#include "device/FirmwareUpdater.h"
#include "device/MidiPortAccess.h"
#include "device/PresetLoader.h"
#include "model/Json.h"
#include "shell/Helpers.h"

#include <utility>

QuorvelOne::QuorvelOne() = default;
QuorvelOne::~QuorvelOne() = default;

const juce::String QuorvelOne::getApplicationName() { return "Quorvel One Console"; }
const juce::String QuorvelOne::getApplicationVersion() { return "1.0.0"; }
bool QuorvelOne::moreThanOneInstanceAllowed() { return false; }
void QuorvelOne::anotherInstanceStarted (const juce::String&) {}

juce::File QuorvelOne::getSavestateFile()
{
    return Helpers::getApplicationDataDirectory().getChildFile ("QuorvelOneConsole.savedstate");
}

void QuorvelOne::initialise (const juce::String&)
{
    started = true;

    if (! Helpers::getApplicationDataDirectory().createDirectory())
        juce::Logger::outputDebugString ("ERROR: Could not create app data directory!");

    // Asked once at start; the answer is not used.
    MidiPortAccess::get().getAvailableInputs();

    restoreLastSavedState();

    state.setProperty (ID::schemaVersion, 256, nullptr);
    state.setProperty (ID::editorVersion, 0x10000, nullptr);

    viewState = ViewState (state.getOrCreateChildWithName (ID::VIEWSTATE, nullptr));

    Device device (state.getOrCreateChildWithName (ID::DEVICE, nullptr));
    device.reset();

    deviceController = std::make_unique<DeviceController> (device);
    deviceController->setDelegate (this);

    ui = new MainComponent (device);
    ui->setDelegate (this);

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), ui);
    mainWindow->restoreWindowStateFromString (viewState.getStateForWindow().value_or (""));

    startTimer (3000);

    keyboardBreak = std::make_unique<KeyboardBreak> ([this] { systemRequestedQuit(); });
}

void QuorvelOne::shutdown()
{
    if (! started)
        return;

    keyboardBreak = nullptr;
    stopTimer();
    updateState();

    // No device event may reach an application that is half gone.
    deviceController->close();
    deviceController->setDelegate (nullptr);

    // No user request may reach it either.
    ui->setDelegate (nullptr);
    ui = nullptr;
    mainWindow = nullptr;
    deviceController = nullptr;

    saveState();
}

void QuorvelOne::systemRequestedQuit()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (uninterruptibleActivitiesInFlight > 0)
        return;

    if (uploadInProgress != nullptr)
    {
        quitWhenUploadHasEnded = true;
        uploadInProgress->signalThreadShouldExit();
        return;
    }

    quit();
}

namespace
{
// A job's progress window waits for the job in a modal loop that stops turning
// once the application has been asked to quit: no job may start after that
// (a quit can arrive while a file chooser is open).
bool isQuitting() { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }
} // namespace

void QuorvelOne::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    updateState();
    saveState();
}

//==============================================================================
// What the controller sends for the window. The main component takes these in
// once it exists; until then they go nowhere.
void QuorvelOne::deviceControllerDidReceivePreset (juce::uint32, const juce::String&) {}
void QuorvelOne::deviceControllerDidReceiveSnapshotList (juce::uint32, const juce::String&) {}
void QuorvelOne::deviceControllerDidReceiveSystemCall (juce::uint32, const juce::String&) {}
void QuorvelOne::deviceControllerDidReceiveNonControlMessage (juce::uint32,
                                                              const juce::String&,
                                                              const juce::MidiMessage&)
{
}

//==============================================================================
// The user's requests from the window. The port dialog and the snapshot
// requests are not routed yet: until they are, they are taken in and dropped.
void QuorvelOne::mainComponentDidRequestConnectionConfiguration() {}
void QuorvelOne::mainComponentDidSwitchSnapshotBank (int) {}
void QuorvelOne::mainComponentDidSwapSnapshotSlots (int, int, int, int) {}
void QuorvelOne::mainComponentDidSaveSnapshot (int, int, juce::String) {}
void QuorvelOne::mainComponentDidDeleteSnapshot (int, int) {}

void QuorvelOne::mainComponentDidRequestFirmwareUpdate (juce::File file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (file.getFileName().isEmpty())
    {
        juce::Logger::outputDebugString ("File not specified");
        return;
    }

    if (isQuitting())
        return;

    ++uninterruptibleActivitiesInFlight;
    deviceController->switchToUpdateMode();

    {
        FirmwareUpdater job (file);
        job.runThread (juce::Thread::Priority::normal);
    }

    --uninterruptibleActivitiesInFlight;
    jassert (uninterruptibleActivitiesInFlight >= 0);
}

void QuorvelOne::mainComponentDidRequestPresetUpload (juce::File file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (file.getFileName().isEmpty())
    {
        juce::Logger::outputDebugString ("File not specified");
        return;
    }

    if (isQuitting())
        return;

    {
        PresetLoader job (file);
        deviceController->addActionListener (&job);

        // Called on the job's worker thread: the controller is used on the
        // message thread only.
        job.sendPreset = [this] (juce::File fileToSend)
        {
            juce::MessageManager::callAsync (
                [this, fileToSend]
                {
                    if (deviceController != nullptr)
                        deviceController->sendPreset (fileToSend);
                });
        };

        uploadInProgress = &job;
        job.runThread (juce::Thread::Priority::normal);
        uploadInProgress = nullptr;

        job.sendPreset = nullptr;
        deviceController->removeActionListener (&job);
    }

    if (std::exchange (quitWhenUploadHasEnded, false))
        quit();
}

//==============================================================================
void QuorvelOne::restoreLastSavedState()
{
    const auto file = getSavestateFile();
    auto loaded = Helpers::loadValueTree (file);

    if (! loaded.isValid())
        return;

    const auto version = Json::toInt (loaded.getProperty (ID::schemaVersion, 0));

    if (version != 0 && ((version >> 2) & 255) <= 64)
    {
        state = loaded;
        return;
    }

    const auto backup = file.getNonexistentSibling (true);

    if (file.moveFileTo (backup))
    {
        juce::Logger::outputDebugString ("Created savedstate file backup to " + backup.getFullPathName());
    }
    else
    {
        juce::Logger::outputDebugString ("ERROR: failed to backup savedstate file");
        savingSuppressed = true;
    }
}

void QuorvelOne::updateState()
{
    if (mainWindow != nullptr)
        viewState.setStateForWindow (mainWindow->getWindowStateAsString());
}

void QuorvelOne::saveState()
{
    if (savingSuppressed)
        return;

    if (! Helpers::saveValueTree (state, getSavestateFile(), true))
        juce::Logger::outputDebugString ("ERROR: Failed to save state");
}
