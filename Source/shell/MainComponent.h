#pragma once

#include "model/Model.h"
#include "model/ObserverOf.h"
#include "model/PresetModel.h"
#include "model/SnapshotModel.h"
#include "shell/FirmwareInfo.h"
#include "shell/LogView.h"
#include "shell/MidiView.h"
#include "shell/Monitor.h"
#include "shell/PresetInfo.h"
#include "shell/QuorvelInfo.h"
#include "shell/Tabs.h"
#include "views/PresetView.h"
#include "views/SnapshotView.h"

// The main window's content: four header panels (device, connection status,
// firmware, current preset) above the tabs "Logs", "MIDI", "Preset" and
// "Snapshots". It owns the preset and snapshot documents that the last two show,
// follows the device for the header, takes in what the application hands it
// from the controller, and passes the user's requests to its delegate.
// Message thread only.
class MainComponent : public juce::Component, public juce::ChangeListener, public ObserverOf<Device>
{
public:
    // The user's requests. Banks (0 to 11) and slots (0 to 35) are 0-based.
    struct Delegate
    {
        virtual ~Delegate() {}

        // "Configure..." was clicked.
        virtual void mainComponentDidRequestConnectionConfiguration() = 0;
        // A firmware image was chosen after "Update...".
        virtual void mainComponentDidRequestFirmwareUpdate (juce::File file) = 0;
        // A preset file was chosen after "Load preset".
        virtual void mainComponentDidRequestPresetUpload (juce::File file) = 0;
        virtual void mainComponentDidSwitchSnapshotBank (int bankNumber) = 0;
        // A snapshot was moved onto another slot, or swapped with the one there.
        virtual void
        mainComponentDidSwapSnapshotSlots (int sourceBankNumber, int sourceSlot, int destBankNumber, int destSlot) = 0;
        // The snapshot editor saved a record; `record` is its JSON text.
        virtual void mainComponentDidSaveSnapshot (int bankNumber, int slot, juce::String record) = 0;
        virtual void mainComponentDidDeleteSnapshot (int bankNumber, int slot) = 0;
    };

    explicit MainComponent (Device& value);
    ~MainComponent() override;

    // Not owned; null means the requests go nowhere.
    void setDelegate (Delegate* newDelegate);

    // The controller's current preset as JSON text: the "Preset" page shows it
    // from its first page. Text that does not import leaves the page empty.
    void processPreset (const juce::String& textMessage);
    // The controller's snapshot list as JSON text: the "Snapshots" page shows it
    // at the current bank. Text that does not import leaves the page empty.
    void processSnapshots (const juce::String& textMessage);
    // One line of the "Logs" page: time stamp, a blank, the controller's text.
    void addMessageToLogView (const juce::String& textMessage);
    // One line of the "MIDI" page.
    void addMessageToMidiView (const juce::String& textMessage);

    // Shows the device's values in the header, and its current bank on the
    // "Snapshots" page.
    void handleObservableDidChange (Device& value) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void mouseDown (const juce::MouseEvent& event) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void refreshDisplayInfo();
    void updateButtonClicked();
    void configureButtonClicked();
    void loadPresetButtonClicked();
    void snapshotSaved (int bankNumber, int slot);

    Delegate* delegate = nullptr;
    Model::Preset presetModel;
    Model::Snapshot snapshotModel;
    QuorvelInfo quorvelInfo;
    PresetInfo presetInfo;
    FirmwareInfo firmwareInfo;
    Monitor monitor;
    Tabs tabs;
    LogView logView;
    MidiView midiView;
    PresetView presetView{ presetModel };
    SnapshotView snapshotView{ snapshotModel };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
