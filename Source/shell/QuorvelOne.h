#pragma once

#include "device/DeviceController.h"
#include "model/Model.h"
#include "shell/FileChoice.h"
#include "shell/KeyboardBreak.h"
#include "shell/MainComponent.h"
#include "shell/MainWindow.h"
#include "shell/XDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The application object: owns the state tree, the device controller and the
// main window, starts and stops the system in a fixed order, saves the state
// every three seconds and guards the quit request. It is the hub between the
// two sides: what the controller sends goes to the window as documents, log
// lines and monitor lines; what the user asks for becomes device-controller
// calls, the port dialog and the transfer jobs. Both delegate interfaces are
// public, so that a test can speak to it as the device controller and the main
// component do.
class QuorvelOne : public juce::JUCEApplication,
                   private juce::Timer,
                   public DeviceController::Delegate,
                   public MainComponent::Delegate
{
public:
    QuorvelOne();
    ~QuorvelOne() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    static juce::File getSavestateFile();

    // What start-up takes from a saved-state file: the stored tree when the file
    // holds one whose schema this version reads, else an invalid tree. A file
    // that holds a tree of another schema, or no tree that can be read, is moved
    // aside to a numbered backup (a missing or empty file is left as it is);
    // `backupFailed` tells when that move failed and the file is still there.
    struct RestoredState
    {
        juce::ValueTree tree;
        bool backupFailed = false;
    };

    static RestoredState restoreSavedState (const juce::File& file);

    // The line the "Logs" page shows for a text from the controller, and the
    // line the "MIDI" page shows for a message from monitor pair `source`:
    // the time stamp's decimal digits, a blank, then the rest.
    static juce::String makeLogLine (juce::uint32 ts, const juce::String& text);
    static juce::String makeMonitorLine (juce::uint32 ts, const juce::String& source, const juce::MidiMessage& message);

    //==========================================================================
    void deviceControllerDidReceivePreset (juce::uint32 ts, const juce::String& response) override;
    void deviceControllerDidReceiveSnapshotList (juce::uint32 ts, const juce::String& response) override;
    void deviceControllerDidReceiveSystemCall (juce::uint32 ts, const juce::String& response) override;
    void deviceControllerDidReceiveNonControlMessage (juce::uint32 ts,
                                                      const juce::String& source,
                                                      const juce::MidiMessage& message) override;

    void mainComponentDidRequestConnectionConfiguration() override;
    void mainComponentDidRequestFirmwareUpdate (juce::File file) override;
    void mainComponentDidRequestPresetUpload (juce::File file) override;
    void mainComponentDidSwitchSnapshotBank (int bankNumber) override;
    void
    mainComponentDidSwapSnapshotSlots (int sourceBankNumber, int sourceSlot, int destBankNumber, int destSlot) override;
    void mainComponentDidSaveSnapshot (int bankNumber, int slot, juce::String record) override;
    void mainComponentDidDeleteSnapshot (int bankNumber, int slot) override;

private:
    void timerCallback() override;

    // What holds quitting off (the port dialog, a firmware update, an open file
    // chooser) begins and ends through these.
    void beginUninterruptibleActivity();
    void endUninterruptibleActivity();

    void restoreLastSavedState();
    void updateState();
    void saveState();

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<DeviceController> deviceController;
    MainComponent* ui = nullptr; // owned by the main window
    juce::ValueTree state{ ID::QUORVEL };
    ViewState viewState;
    int uninterruptibleActivitiesInFlight = 0;

    // A quit asked for while something held it off: it is carried out once
    // nothing holds it off any more.
    bool quitWhenActivitiesHaveEnded = false;

    // The preset upload whose progress window is up, if any. A quit request
    // that the guard lets through meanwhile stops it first and quits once its
    // window has closed: the framework's wait for the job no longer turns the
    // message loop after a quit, so quitting under it would hang for ever.
    juce::ThreadWithProgressWindow* uploadInProgress = nullptr;
    bool quitWhenUploadHasEnded = false;

    std::unique_ptr<XDisplay> display;
    std::unique_ptr<KeyboardBreak> keyboardBreak;
    std::unique_ptr<FileChoice::ScopedWatch> fileChoiceWatch;

    // Set once start-up has run: a refused second launch gets shutdown() without
    // initialise(), and must then leave the running instance's file alone.
    bool started = false;

    // Set when a refused saved-state file could not be moved aside: saving over
    // it would lose the user's stored port choice.
    bool savingSuppressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelOne)
};
