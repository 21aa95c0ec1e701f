// The saved-state file: any bytes as the file go through the start-up restore
// and its schema check and become the application's tree as start-up makes it;
// that tree is saved, and the saved file must be taken at the next start,
// give back the same stored port choice and window state, and save to the
// same bytes again.

#include "fuzz/support/FuzzCheck.h"
#include "shell/Helpers.h"
#include "shell/QuorvelOne.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// One folder per process, emptied after every input. In memory where the
// system has a file system there (/dev/shm): the framework syncs every file it
// writes to the disk, which on a disk costs milliseconds a file, a few times
// an input, and finds nothing more than a file in memory does.
const juce::File& folder()
{
    static const auto dir = []
    {
        const juce::File inMemory ("/dev/shm");
        const auto parent = inMemory.isDirectory() && inMemory.hasWriteAccess()
            ? inMemory
            : juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto created = parent.getNonexistentChildFile ("quorvel-saved-state-fuzz", {}, false);
        created.createDirectory();

        // Empty when the process ends, unless an input ended it.
        static const std::string path = created.getFullPathName().toStdString();
        std::atexit ([] { ::rmdir (path.c_str()); });
        return created;
    }();

    return dir;
}

struct EmptiedAfterwards
{
    ~EmptiedAfterwards()
    {
        for (const auto& file : folder().findChildFiles (juce::File::findFiles, false))
            file.deleteFile();
    }
};

// What start-up does with the tree it restored (or its fresh one).
juce::ValueTree startUpState (juce::ValueTree restored)
{
    auto state = restored.isValid() ? restored : juce::ValueTree (ID::QUORVEL);
    state.setProperty (ID::schemaVersion, 256, nullptr);
    state.setProperty (ID::editorVersion, 0x10000, nullptr);

    ViewState viewState (state.getOrCreateChildWithName (ID::VIEWSTATE, nullptr));
    viewState.getStateForWindow();

    Device device (state.getOrCreateChildWithName (ID::DEVICE, nullptr));
    device.reset();
    return state;
}

bool samePorts (const std::optional<Device::ConnectionConfiguration>& a,
                const std::optional<Device::ConnectionConfiguration>& b)
{
    if (a.has_value() != b.has_value())
        return false;

    if (! a.has_value())
        return true;

    using Pair = Device::ConnectionConfiguration::PortDescriptor;
    const auto samePair = [] (const Pair& x, const Pair& y)
    { return x.inputPort == y.inputPort && x.outputPort == y.outputPort; };

    return samePair (a->control, b->control) && samePair (*a->monitor1, *b->monitor1)
        && samePair (*a->monitor2, *b->monitor2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    const EmptiedAfterwards emptied;
    const auto file = folder().getChildFile ("QuorvelOneConsole.savedstate");
    // (Replacing with no data would delete the file instead.)
    FUZZ_CHECK (size == 0 ? file.create().wasOk() : file.replaceWithData (data, size));

    const auto restored = QuorvelOne::restoreSavedState (file);
    FUZZ_CHECK (! restored.backupFailed);

    // A refused file is moved aside unchanged; any other stays where it was.
    const auto backup = folder().getChildFile ("QuorvelOneConsole(2).savedstate");
    FUZZ_CHECK (file.existsAsFile() != backup.existsAsFile());
    FUZZ_CHECK (! restored.tree.isValid() || file.existsAsFile());

    if (backup.existsAsFile())
    {
        juce::MemoryBlock moved;
        FUZZ_CHECK (backup.loadFileAsData (moved) && moved.matches (data, size));
    }

    const auto state = startUpState (restored.tree);
    const Device device (state.getChildWithName (ID::DEVICE));
    const ViewState viewState (state.getChildWithName (ID::VIEWSTATE));

    FUZZ_CHECK (Helpers::saveValueTree (state, file, true));

    const auto again = QuorvelOne::restoreSavedState (file);
    FUZZ_CHECK (again.tree.isValid() && ! again.backupFailed);
    FUZZ_CHECK (file.existsAsFile());

    const auto stateAgain = startUpState (again.tree);
    const Device deviceAgain (stateAgain.getChildWithName (ID::DEVICE));
    const ViewState viewStateAgain (stateAgain.getChildWithName (ID::VIEWSTATE));
    FUZZ_CHECK (samePorts (device.getConnectionConfiguration(), deviceAgain.getConnectionConfiguration()));
    FUZZ_CHECK (viewState.getStateForWindow() == viewStateAgain.getStateForWindow());

    juce::MemoryBlock first, second;
    FUZZ_CHECK (file.loadFileAsData (first));
    const auto secondFile = folder().getChildFile ("second.savedstate");
    FUZZ_CHECK (Helpers::saveValueTree (stateAgain, secondFile, true));
    FUZZ_CHECK (secondFile.loadFileAsData (second));
    FUZZ_CHECK (first == second);
    return 0;
}
