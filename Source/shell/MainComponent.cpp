/*
 * Builds the main window: four header panels over a tabbed area holding the log, MIDI, preset and
 * snapshot pages. As an observer of `Device`, it refreshes the header from the device's optional
 * fields on each change. User actions from the panels and pages reach the delegate through
 * callbacks, each checking at call time that a delegate is set. Preset and snapshot JSON arrive as
 * text, are imported into their models, and the pages are then reloaded.
 */
#include "MainComponent.h"

#include "shell/FileChoice.h"

MainComponent::MainComponent (Device& value) : ObserverOf<Device> (value)
{
    // Fills the header panels from the device's current state, so they show values before the
    // first change notification.
    refreshDisplayInfo();

    // Set on the default look-and-feel (the component has no parent yet), so
    // they hold for the whole application.
    auto& lookAndFeel = getLookAndFeel();
    lookAndFeel.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::orange);
    lookAndFeel.setColour (juce::TextButton::buttonOnColourId, juce::Colours::orange);
    lookAndFeel.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    lookAndFeel.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colours::darkslategrey);
    // Header highlight and outline take the window background colour, so they blend into the
    // window.
    lookAndFeel.setColour (juce::TableHeaderComponent::highlightColourId,
                           lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    lookAndFeel.setColour (juce::TableHeaderComponent::outlineColourId,
                           lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    lookAndFeel.setColour (juce::TableHeaderComponent::textColourId, juce::Colours::whitesmoke);

    addAndMakeVisible (quorvelInfo);
    addAndMakeVisible (firmwareInfo);
    addAndMakeVisible (presetInfo);
    addAndMakeVisible (monitor);
    addAndMakeVisible (tabs);

    // These callbacks capture `this`. `setDelegate` may come later or pass null, so `delegate` is
    // read only when a callback runs.
    firmwareInfo.onRequestUpdate = [this] { updateButtonClicked(); };
    monitor.onRequestConfigure = [this] { configureButtonClicked(); };

    snapshotView.onBankChange = [this] (int bankNumber)
    {
        if (delegate != nullptr)
            delegate->mainComponentDidSwitchSnapshotBank (bankNumber);
    };

    snapshotView.onSnapshotMove = [this] (int sourceBankNumber, int sourceSlot, int destBankNumber, int destSlot)
    {
        if (delegate != nullptr)
            delegate->mainComponentDidSwapSnapshotSlots (sourceBankNumber, sourceSlot, destBankNumber, destSlot);
    };

    // Saving goes through `snapshotSaved`, which first looks the record up. Moving and removing
    // pass their numbers straight to the delegate.
    snapshotView.onSnapshotSave = [this] (int bankNumber, int slot) { snapshotSaved (bankNumber, slot); };

    snapshotView.onSnapshotRemove = [this] (int bankNumber, int slot)
    {
        if (delegate != nullptr)
            delegate->mainComponentDidDeleteSnapshot (bankNumber, slot);
    };

    tabs.setIndent (0);
    tabs.setOutline (0);

    // The last argument, false, leaves ownership of each page with this component: the tabs never
    // delete them.
    const auto addPage = [this] (const juce::String& name, juce::Component& page)
    { tabs.addTab (name, getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), &page, false); };

    addPage ("Logs", logView);
    addPage ("MIDI", midiView);
    addPage ("Preset", presetView);
    addPage ("Snapshots", snapshotView);

    tabs.addChangeListener (this);

    // "Load preset" has no click action of its own: its press arrives here.
    addMouseListener (this, true);

    // Comes last, so that the layout `resized` makes finds every child and tab already added.
    setSize (800, 640);
}

MainComponent::~MainComponent()
{
    // Undoes the two registrations the constructor made.
    removeMouseListener (this);
    tabs.removeChangeListener (this);
}

void MainComponent::setDelegate (Delegate* newDelegate) { delegate = newDelegate; }

//==============================================================================
void MainComponent::processPreset (const juce::String& textMessage)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A failed import leaves the document empty and releases the records the
    // page was drawn from; the page is shown again from the empty document
    // all the same, so that no open editor or tile still refers to them.
    if (! presetModel.importJson (textMessage))
        juce::Logger::outputDebugString ("loading of preset failed");

    // Runs whether or not the import succeeded.
    presetView.reload();
}

void MainComponent::processSnapshots (const juce::String& textMessage)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // As for the preset: after a failed import the page shows the empty list.
    if (! snapshotModel.importJson (textMessage))
        juce::Logger::outputDebugString ("loading of snapshots failed");

    snapshotView.reload();
}

void MainComponent::addMessageToLogView (const juce::String& textMessage) { logView.write (textMessage); }

void MainComponent::addMessageToMidiView (const juce::String& textMessage) { midiView.write (textMessage); }

//==============================================================================
void MainComponent::handleObservableDidChange (Device& value)
{
    JUCE_ASSERT_MESSAGE_THREAD

    quorvelInfo.setSerialNumber (value.getSerialNumber().value_or ("serial# N/A"));
    quorvelInfo.setHwRevision (value.getHardwareRevision().value_or (""));
    firmwareInfo.setFirmwareVersion (value.getFirmwareVersion().value_or ("N/A"));
    monitor.setConnectionStatusName (value.getConnectionStatusForDisplay());
    presetInfo.setPresetName (value.getCurrentPresetName().value_or ("no preset"));
    presetInfo.setRamFree (value.getRamAvailable().value_or (0));
    snapshotView.setCurrentBankNumber (value.getCurrentSnapshotBank().value_or (0));
    // Both buttons are re-enabled or disabled on every change, so they follow the device's state.
    firmwareInfo.setUpdateEnabled (value.canUpdateFirmware());
    monitor.setConfigureEnabled (value.canConfigureConnection());
}

// Goes through the same path as a change notification, with the current device.
void MainComponent::refreshDisplayInfo() { handleObservableDidChange (getObservable()); }

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MainComponent::resized()
{
    auto bounds = getLocalBounds();
    auto header = bounds.removeFromTop (76);
    // The shares 0.85, 0.9, 1 and 1.25 add up to 4, so the four panels span the width. At 800 px,
    // `w` is 200 and the panels are 170, 180, 200 and 250 px wide, each inset 15 px in the 76 px
    // header.
    const auto w = getWidth() / 4;
    const auto part = [w] (double share) { return (int) (share * w); };

    quorvelInfo.setBounds (header.removeFromLeft (part (0.85)).reduced (15));
    monitor.setBounds (header.removeFromLeft (part (0.9)).reduced (15));
    firmwareInfo.setBounds (header.removeFromLeft (w).reduced (15));
    presetInfo.setBounds (header.removeFromLeft (part (1.25)).reduced (15));

    tabs.setBounds (bounds.reduced (8));
}

//==============================================================================
void MainComponent::mouseDown (const juce::MouseEvent& event)
{
    // Any button's press opens the chooser, not the release of the left one.
    if (event.eventComponent == &presetView.getLoadPresetButton())
        loadPresetButtonClicked();
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*) {}

void MainComponent::updateButtonClicked()
{
    // A cancelled chooser gives no file and no request. The chooser is shown even when no delegate
    // is set.
    const auto file = FileChoice::ask ({ "Select firmware to upload...", "*.img", FileChoice::Purpose::open });

    if (file.has_value() && delegate != nullptr)
        delegate->mainComponentDidRequestFirmwareUpdate (*file);
}

void MainComponent::configureButtonClicked()
{
    if (delegate != nullptr)
        delegate->mainComponentDidRequestConnectionConfiguration();
}

void MainComponent::loadPresetButtonClicked()
{
    // As for firmware: a cancelled chooser requests nothing.
    const auto file = FileChoice::ask ({ "Select preset to load...", "*.qpr", FileChoice::Purpose::open });

    if (file.has_value() && delegate != nullptr)
        delegate->mainComponentDidRequestPresetUpload (*file);
}

void MainComponent::snapshotSaved (int bankNumber, int slot)
{
    // Without a delegate, nothing is looked up or exported.
    if (delegate == nullptr)
        return;

    // A lookup that misses gives the document's shared empty record, whose bank
    // and slot are 0 and 0: saving it would overwrite the controller's first
    // snapshot.
    const auto& found = snapshotModel.get (bankNumber, slot);

    if (! snapshotModel.contains (found))
    {
        juce::Logger::outputDebugString ("snapshot not saved: the list holds none at bank " + juce::String (bankNumber)
                                         + ", slot " + juce::String (slot));
        return;
    }

    const auto record = found;
    // The delegate receives the record's own bank and slot, together with the JSON the model
    // exports for them.
    delegate->mainComponentDidSaveSnapshot (record.bankNumber,
                                            record.slot,
                                            snapshotModel.exportRecordJson (record.bankNumber, record.slot));
}
