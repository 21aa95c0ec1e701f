#include "QuorvelOne.h"

#include "device/MidiPortAccess.h"
#include "model/Json.h"
#include "shell/Helpers.h"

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
}

void QuorvelOne::shutdown()
{
    if (! started)
        return;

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
    if (uninterruptibleActivitiesInFlight > 0)
        return;

    quit();
}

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
// The user's requests from the window. Routing them to the device controller,
// the port dialog and the transfer jobs is not in place yet: until it is, they
// are taken in and dropped.
void QuorvelOne::mainComponentDidRequestConnectionConfiguration() {}
void QuorvelOne::mainComponentDidRequestFirmwareUpdate (juce::File) {}
void QuorvelOne::mainComponentDidRequestPresetUpload (juce::File) {}
void QuorvelOne::mainComponentDidSwitchSnapshotBank (int) {}
void QuorvelOne::mainComponentDidSwapSnapshotSlots (int, int, int, int) {}
void QuorvelOne::mainComponentDidSaveSnapshot (int, int, juce::String) {}
void QuorvelOne::mainComponentDidDeleteSnapshot (int, int) {}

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
    auto loaded = Helpers::loadValueTree (file);

    if (! loaded.isValid())
        return {};

    const auto version = Json::toInt (loaded.getProperty (ID::schemaVersion, 0));

    if (version != 0 && ((version >> 2) & 255) <= 64)
        return { loaded, false };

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
