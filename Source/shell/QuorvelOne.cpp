#include "QuorvelOne.h"

#include "device/FirmwareUpdater.h"
#include "device/MidiPortAccess.h"
#include "device/PresetLoader.h"
#include "model/Json.h"
#include "shell/DeviceConnectionConfigurationViewController.h"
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
    // Without a display there is nothing to show the window on: say so and end,
    // before anything else is touched (the saved state among it).
    if (const auto displayCheck = XDisplay::check(); displayCheck.failed())
    {
        juce::Logger::outputDebugString (displayCheck.getErrorMessage());
        setApplicationReturnValue (1);
        quit();
        return;
    }

    started = true;
    display = std::make_unique<XDisplay>();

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
    fileChoiceWatch = std::make_unique<FileChoice::ScopedWatch> ([this] { beginUninterruptibleActivity(); },
                                                                 [this] { endUninterruptibleActivity(); });
}

void QuorvelOne::shutdown()
{
    if (! started)
        return;

    fileChoiceWatch = nullptr;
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
    display = nullptr;

    saveState();
}

void QuorvelOne::systemRequestedQuit()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (uninterruptibleActivitiesInFlight > 0)
    {
        quitWhenActivitiesHaveEnded = true;
        return;
    }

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

// A transfer job needs a named file.
bool mayStartJobOn (const juce::File& file)
{
    if (file.getFileName().isEmpty())
    {
        juce::Logger::outputDebugString ("File not specified");
        return false;
    }

    return ! isQuitting();
}
} // namespace

void QuorvelOne::beginUninterruptibleActivity()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++uninterruptibleActivitiesInFlight;
}

void QuorvelOne::endUninterruptibleActivity()
{
    JUCE_ASSERT_MESSAGE_THREAD
    --uninterruptibleActivitiesInFlight;
    jassert (uninterruptibleActivitiesInFlight >= 0);

    if (uninterruptibleActivitiesInFlight == 0 && std::exchange (quitWhenActivitiesHaveEnded, false))
        systemRequestedQuit();
}

void QuorvelOne::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    updateState();
    saveState();
}

//==============================================================================
juce::String QuorvelOne::makeLogLine (juce::uint32 ts, const juce::String& text)
{
    return juce::String (ts) + " " + text;
}

juce::String QuorvelOne::makeMonitorLine (juce::uint32 ts, const juce::String& source, const juce::MidiMessage& message)
{
    return makeLogLine (ts, source + "," + Midi::getMidiMessageDescription (message));
}

//==============================================================================
// What the controller sends, for the window. The application is the device
// controller's delegate only while the main component exists.
void QuorvelOne::deviceControllerDidReceivePreset (juce::uint32, const juce::String& response)
{
    ui->processPreset (response);
}

void QuorvelOne::deviceControllerDidReceiveSnapshotList (juce::uint32, const juce::String& response)
{
    ui->processSnapshots (response);
}

void QuorvelOne::deviceControllerDidReceiveSystemCall (juce::uint32 ts, const juce::String& response)
{
    ui->addMessageToLogView (makeLogLine (ts, response));
}

void QuorvelOne::deviceControllerDidReceiveNonControlMessage (juce::uint32 ts,
                                                              const juce::String& source,
                                                              const juce::MidiMessage& message)
{
    ui->addMessageToMidiView (makeMonitorLine (ts, source, message));
}

//==============================================================================
// What the user asks for in the window.
namespace
{
// The low 8 bits: the controller takes banks and slots as single bytes.
juce::uint8 narrowToByte (int value) { return (juce::uint8) (value & 0xFF); }
} // namespace

void QuorvelOne::mainComponentDidRequestConnectionConfiguration()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Quitting waits until the dialog has ended, whatever ends it.
    beginUninterruptibleActivity();

    auto controller = std::make_shared<DeviceConnectionConfigurationViewController>();

    if (auto stored = deviceController->getPreferredConnectionConfiguration())
    {
        // A stored choice without a monitor pair opens with that pair unchosen.
        if (! stored->monitor1.has_value())
            stored->monitor1.emplace();

        if (! stored->monitor2.has_value())
            stored->monitor2.emplace();

        controller->setConnectionConfiguration (*stored);
    }

    // The callback's share keeps the controller, its view and its window alive
    // until the callback has returned; the controller drops it last.
    controller->presentModal (
        [this, controller] (bool userCancelled, std::optional<Device::ConnectionConfiguration> config)
        {
            JUCE_ASSERT_MESSAGE_THREAD

            if (! userCancelled)
            {
                if (config.has_value())
                    deviceController->setPreferredConnectionConfiguration (*config);
                else
                    deviceController->clearPreferredConnectionConfiguration();

                saveState();
            }

            endUninterruptibleActivity();
        });
}

void QuorvelOne::mainComponentDidSwitchSnapshotBank (int bankNumber)
{
    JUCE_ASSERT_MESSAGE_THREAD
    deviceController->switchSnapshotBank (narrowToByte (bankNumber));
}

void QuorvelOne::mainComponentDidSwapSnapshotSlots (int sourceBankNumber,
                                                    int sourceSlot,
                                                    int destBankNumber,
                                                    int destSlot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    deviceController->swapSnapshots (narrowToByte (sourceBankNumber),
                                     narrowToByte (sourceSlot),
                                     narrowToByte (destBankNumber),
                                     narrowToByte (destSlot));
}

void QuorvelOne::mainComponentDidSaveSnapshot (int bankNumber, int slot, juce::String record)
{
    JUCE_ASSERT_MESSAGE_THREAD
    deviceController->updateSnapshot (narrowToByte (bankNumber), narrowToByte (slot), record);
}

void QuorvelOne::mainComponentDidDeleteSnapshot (int bankNumber, int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    deviceController->removeSnapshot (narrowToByte (bankNumber), narrowToByte (slot));
}

void QuorvelOne::mainComponentDidRequestFirmwareUpdate (juce::File file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! mayStartJobOn (file))
        return;

    beginUninterruptibleActivity();
    deviceController->switchToUpdateMode();

    {
        FirmwareUpdater job (file);
        job.runThread (juce::Thread::Priority::normal);
    }

    endUninterruptibleActivity();
}

void QuorvelOne::mainComponentDidRequestPresetUpload (juce::File file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! mayStartJobOn (file))
        return;

    {
        PresetLoader job (file);
        deviceController->addActionListener (&job);

        // Called on the job's worker thread: the controller is used on the
        // message thread only. The job stops its upload when it ends (Cancel,
        // a quit), and a stopped upload that comes to its turn only now is
        // not sent (DeviceController::sendPreset checks).
        job.sendPreset = [this] (juce::File fileToSend, PresetLoader::BytesSent upload)
        {
            juce::MessageManager::callAsync (
                [this, fileToSend, upload]
                {
                    if (deviceController != nullptr)
                        deviceController->sendPreset (fileToSend, upload);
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
    auto restored = restoreSavedState (getSavestateFile());

    if (restored.tree.isValid())
        state = restored.tree;

    savingSuppressed = restored.backupFailed;
}

QuorvelOne::RestoredState QuorvelOne::restoreSavedState (const juce::File& file)
{
    // Nothing saved yet: no file, or an empty one, which the next save fills.
    if (! file.existsAsFile() || file.getSize() == 0)
        return {};

    // A file that holds no tree this version can read (damaged, not UTF-8
    // text, unreadable) is moved aside like one of another schema: it may
    // still hold the user's stored port choice, which a save would overwrite.
    const auto loaded = Helpers::loadValueTree (file);

    if (loaded.isValid())
    {
        const auto version = Json::toInt (loaded.getProperty (ID::schemaVersion, 0));

        if (version != 0 && ((version >> 2) & 255) <= 64)
            return { loaded, false };
    }

    const auto backup = file.getNonexistentSibling (true);

    if (file.moveFileTo (backup))
    {
        juce::Logger::outputDebugString ("Created savedstate file backup to " + backup.getFullPathName());
        return {};
    }

    juce::Logger::outputDebugString ("ERROR: failed to backup savedstate file");
    return { {}, true };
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
