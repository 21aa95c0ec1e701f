// Runs inside the test machine: the firmware update as a normal user meets it.
// The system's udev daemon gives out the rights on the bootloader's device
// node; the update runs in a process of its own as an unprivileged user in the
// plugdev group (this program again, started through setpriv), against the
// simulated controller's bootloader on real USB. Without the application's udev
// rule that user is told that the device could not be opened; once the start
// command's script has installed the rule, every record arrives and the
// controller comes back.

#include "device/FirmwareUpdater.h"
#include "rig/ControllerPorts.h"
#include "rig/SimulatedUsbController.h"
#include "support/AlertWindows.h"
#include "support/MessageLoop.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>

namespace
{
using Mode = ControllerGadget::Mode;

constexpr int records = 48;
const char* const imageVariable = "QUORVEL_FIRMWARE_IMAGE";
const juce::String waitingTrace = "waiting for bootloader to become available...";
const juce::String retryLine = "asked to retry";
const juce::String warningTitleLine = "warning title: ", warningMessageLine = "warning message: ";

juce::File installedRule() { return juce::File ("/etc/udev/rules.d/70-quorvel-one.rules"); }

// An empty file of the same name here masks the system's rule.
juce::File alsaRestoreRule() { return juce::File ("/etc/udev/rules.d/90-alsa-restore.rules"); }

juce::MemoryBlock makeImage()
{
    juce::MemoryBlock image ((size_t) (records * FirmwareUpdater::recordSize));
    juce::Random random (16);

    for (size_t i = 0; i < image.getSize(); ++i)
        image[i] = (char) random.nextInt (256);

    return image;
}

juce::MemoryBlock recordOf (const juce::MemoryBlock& image, int record)
{
    return { static_cast<const char*> (image.getData()) + record * FirmwareUpdater::recordSize,
             (size_t) FirmwareUpdater::recordSize };
}

struct Command
{
    int exitCode = -1;
    juce::String output; // standard output and error
};

Command runCommand (const juce::StringArray& arguments)
{
    juce::ChildProcess process;

    if (! process.start (arguments))
        return { -1, "could not start " + arguments.joinIntoString (" ") };

    Command command;
    command.output = process.readAllProcessOutput();
    command.exitCode = (int) process.getExitCode();
    return command;
}

// The node under /dev/bus/usb of the device with these ids (as sysfs spells
// them), found through sysfs; a file that does not exist when no such device is
// on the bus.
juce::File deviceNode (const juce::String& vendorId, const juce::String& productId)
{
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/sys/bus/usb/devices"), false, "*", juce::File::findDirectories))
    {
        const auto device = entry.getFile();
        const auto read = [&] (const char* name) { return device.getChildFile (name).loadFileAsString().trim(); };

        if (read ("idVendor") == vendorId && read ("idProduct") == productId)
            return juce::File (juce::String::formatted ("/dev/bus/usb/%03d/%03d",
                                                        read ("busnum").getIntValue(),
                                                        read ("devnum").getIntValue()));
    }

    return juce::File ("/dev/bus/usb/none");
}

juce::File bootloaderNode() { return deviceNode ("16c0", "0478"); }

Command installRuleAsTheStartCommandDoes()
{
    return runCommand (
        { "bash", juce::File (QUORVEL_SOURCE_DIR).getChildFile ("scripts/install-udev-rule.sh").getFullPathName() });
}

bool udevdAnswers() { return runCommand ({ "udevadm", "control", "--ping" }).exitCode == 0; }

bool controllerOnTheBus()
{
    // 1234:5678 is the rig's MIDI device.
    return bootloaderNode().exists() || deviceNode ("1234", "5678").exists();
}

struct NodeRights
{
    gid_t group = 0;
    mode_t mode = 0;
    juce::String tags; // what udev tagged the device with
};

NodeRights rightsOf (const juce::File& node)
{
    NodeRights rights;
    struct stat info
    {
    };

    if (stat (node.getFullPathName().toRawUTF8(), &info) == 0)
    {
        rights.group = info.st_gid;
        rights.mode = info.st_mode & 07777;
    }

    const auto properties = runCommand ({ "udevadm", "info", "--query=property", node.getFullPathName() });
    for (const auto& line : juce::StringArray::fromLines (properties.output))
        if (line.startsWith ("TAGS="))
            rights.tags = line.fromFirstOccurrenceOf ("=", false, false);

    return rights;
}

// What one update run by the unprivileged user left: its output, the traces of
// the job and the warnings it showed.
struct UserRun
{
    Command command;
    juce::StringArray traces; // every other line: the job's traces among the rest
    juce::StringArray warningTitles, warningMessages;
    int retries = 0; // how often the job's wait for the bootloader timed out
};

class FirmwareUpdateAsUser : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        controller = std::make_unique<SimulatedUsbController>();
        ready = controller->setUp();

        // The daemon runs as this process's child, for this program only. It
        // leaves the sound cards' mixer state alone: there is none to restore
        // here, and running the restore for each of the gadget's cards is slow
        // under emulation.
        installedRule().deleteFile();
        alsaRestoreRule().create();
        udevd = std::make_unique<juce::ChildProcess>();
        udevdStarted = udevd->start ("/lib/systemd/systemd-udevd", 0) && MessageLoop::runUntil (udevdAnswers, 30000);
    }

    static void TearDownTestSuite()
    {
        controller.reset();

        if (udevdStarted)
        {
            runCommand ({ "udevadm", "control", "--exit" });
            udevd->waitForProcessToFinish (30000);
        }

        udevd.reset();
        installedRule().deleteFile();
        alsaRestoreRule().deleteFile();
    }

    void SetUp() override
    {
        ASSERT_TRUE (ready) << "the controller's gadgets could not be built";
        ASSERT_TRUE (udevdStarted) << "the udev daemon did not start";

        const auto* plugdev = getgrnam ("plugdev");
        ASSERT_NE (plugdev, nullptr);
        plugdevGroup = plugdev->gr_gid;

        ASSERT_TRUE (imageFile.replaceWithData (image.getData(), image.getSize()));
        ASSERT_EQ (chmod (imageFile.getFullPathName().toRawUTF8(), 0644), 0);
    }

    // Waits until udev has handled every event so far.
    static void settle() { EXPECT_EQ (runCommand ({ "udevadm", "settle", "--timeout=60" }).exitCode, 0); }

    // Starts the update as the user "nobody" with plugdev as its only group;
    // `whileItWaits` runs once the user's job has started.
    UserRun runUpdateAsUser (const std::function<void()>& whileItWaits = {})
    {
        juce::ChildProcess process;
        const juce::StringArray command{
            "setpriv",
            "--reuid=65534",
            "--regid=65534",
            "--groups=" + juce::String ((int) plugdevGroup),
            "--",
            "env",
            "HOME=/tmp",
            juce::String (imageVariable) + "=" + imageFile.getFullPathName(),
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
            "--gtest_also_run_disabled_tests",
            "--gtest_filter=FirmwareUpdateByTheUser.*"
        };
        UserRun run;

        if (! process.start (command))
        {
            ADD_FAILURE() << "could not start the user's update";
            return run;
        }

        // The output is read on a thread of its own: this thread keeps turning
        // the message loop meanwhile, as the rig's own waits do.
        std::mutex outputLock;
        juce::String output;
        std::atomic<bool> finished{ false };
        std::thread reader (
            [&]
            {
                char buffer[4096];

                for (int n; (n = process.readProcessOutput (buffer, (int) sizeof (buffer))) > 0;)
                {
                    const std::lock_guard<std::mutex> guard (outputLock);
                    output += juce::String::fromUTF8 (buffer, n);
                }

                finished = true;
            });

        const auto outputSoFar = [&]
        {
            const std::lock_guard<std::mutex> guard (outputLock);
            return output;
        };

        if (whileItWaits != nullptr)
        {
            // Once the job has looked for the bootloader and not found it.
            EXPECT_TRUE (MessageLoop::runUntil ([&] { return outputSoFar().contains (waitingTrace); }, 60000))
                << outputSoFar();
            whileItWaits();
        }

        if (! MessageLoop::runUntil ([&] { return finished.load(); }, 180000))
        {
            ADD_FAILURE() << "the user's update did not end";
            process.kill();
        }

        reader.join();
        run.command.output = outputSoFar();
        run.command.exitCode = (int) process.getExitCode();

        for (const auto& line : juce::StringArray::fromLines (run.command.output))
        {
            if (line.startsWith (warningTitleLine))
                run.warningTitles.add (line.fromFirstOccurrenceOf (warningTitleLine, false, false));
            else if (line.startsWith (warningMessageLine))
                run.warningMessages.add (line.fromFirstOccurrenceOf (warningMessageLine, false, false));
            else if (line == retryLine)
                ++run.retries;
            else
                run.traces.add (line);
        }

        return run;
    }

    void expectWholeImageFlashedAndControllerBack (const UserRun& run)
    {
        EXPECT_TRUE (run.traces.contains ("Bootloader found")) << run.command.output;
        EXPECT_FALSE (run.traces.contains ("Could not connect Bootloader")) << run.command.output;
        EXPECT_TRUE (run.warningTitles.isEmpty()) << run.command.output;

        const auto stored = controller->getGadget().getBootloader().getReports();
        ASSERT_EQ (stored.size(), (size_t) records + 1) << run.command.output;

        for (int record = 0; record < records; ++record)
            ASSERT_EQ (stored[(size_t) record], recordOf (image, record)) << "record " << record;

        EXPECT_TRUE (FunctionFsBootloader::isRebootReport (stored.back()));
        EXPECT_TRUE (MessageLoop::runUntil ([] { return controller->getGadget().getMode() == Mode::midi; }, 15000));
        EXPECT_TRUE (MessageLoop::runUntil (ControllerPorts::allListed, 15000))
            << "the controller's ports did not come back";
    }

    static inline std::unique_ptr<SimulatedUsbController> controller;
    static inline std::unique_ptr<juce::ChildProcess> udevd;
    static inline bool ready = false, udevdStarted = false;

    gid_t plugdevGroup = 0;
    const juce::MemoryBlock image = makeImage();
    juce::TemporaryFile imageName{ ".img" };
    juce::File imageFile = imageName.getFile();
};
} // namespace

// What the unprivileged user's process runs: the application's update job with
// its own warnings, which it then reports as the user sees them. Disabled: only
// the tests above start it, through setpriv.
TEST (FirmwareUpdateByTheUser, DISABLED_RunsTheJob)
{
    const auto image = juce::SystemStats::getEnvironmentVariable (imageVariable, {});
    ASSERT_TRUE (image.isNotEmpty());

    {
        FirmwareUpdater job{ juce::File (image) };
        // The user presses Retry, for a minute at most: a controller that has
        // just left the bus takes a while to come back under emulation.
        job.askToRetry = [retries = 0]() mutable
        {
            std::cout << retryLine << std::endl;
            return ++retries <= 16;
        };
        job.runThread (juce::Thread::Priority::normal);
    }

    EXPECT_TRUE (MessageLoop::runPosted());

    for (const auto& box : AlertWindows::shown())
        std::cout << warningTitleLine << box.title << "\n" << warningMessageLine << box.message << std::endl;

    AlertWindows::dismissAll();
    EXPECT_TRUE (MessageLoop::runPosted());
}

TEST_F (FirmwareUpdateAsUser, WithoutTheRuleTheUserIsToldThenTheStartScriptsRuleLetsTheUpdateThrough)
{
    // The controller waits in update mode; no rule gives the user its node.
    controller->getGadget().getBootloader().clearReports();
    ASSERT_TRUE (controller->getGadget().switchTo (Mode::bootloader));
    ASSERT_TRUE (MessageLoop::runUntil ([] { return bootloaderNode().exists(); }, 60000))
        << "the bootloader's node is missing";
    settle();
    const auto node = bootloaderNode();
    const auto before = rightsOf (node);
    EXPECT_NE (before.group, plugdevGroup);
    EXPECT_EQ (before.mode & 0006, 0004) << "anybody may write to the node: the test shows nothing";

    auto run = runUpdateAsUser();

    EXPECT_EQ (run.command.exitCode, 0) << run.command.output;
    EXPECT_EQ (run.retries, 0) << run.command.output;
    EXPECT_TRUE (run.traces.contains ("Bootloader found")) << run.command.output;
    EXPECT_TRUE (run.traces.contains ("Could not connect Bootloader")) << run.command.output;
    ASSERT_EQ (run.warningTitles, juce::StringArray ("Failed to update device")) << run.command.output;
    EXPECT_TRUE (run.warningMessages[0].contains ("could not be opened")) << run.warningMessages[0];
    EXPECT_TRUE (run.warningMessages[0].contains ("permissions")) << run.warningMessages[0];
    EXPECT_TRUE (controller->getGadget().getBootloader().getReports().empty());
    EXPECT_EQ (controller->getGadget().getMode(), Mode::bootloader);

    // The start command's script installs the rule and has the running daemon
    // apply it to the bootloader that is still waiting.
    const auto script = installRuleAsTheStartCommandDoes();
    EXPECT_EQ (script.exitCode, 0) << script.output;
    EXPECT_EQ (juce::StringArray::fromLines (script.output.trim()),
               juce::StringArray ("Installed " + installedRule().getFullPathName()
                                  + " so that firmware updates work without root (udev has reloaded its rules)."));
    settle();

    const auto after = rightsOf (node);
    EXPECT_EQ (after.group, plugdevGroup);
    EXPECT_EQ (after.mode, (mode_t) 0660);
    EXPECT_TRUE (after.tags.contains (":uaccess:")) << after.tags;

    // Started again, the update goes through.
    run = runUpdateAsUser();
    EXPECT_EQ (run.command.exitCode, 0) << run.command.output;
    expectWholeImageFlashedAndControllerBack (run);
}

TEST_F (FirmwareUpdateAsUser, WithTheRuleInPlaceABootloaderThatComesUpDuringTheUpdateIsTheUsers)
{
    ASSERT_EQ (installRuleAsTheStartCommandDoes().exitCode, 0);

    // The controller is off the bus, as between leaving its MIDI self and
    // coming up as the bootloader.
    ASSERT_TRUE (controller->getGadget().switchTo (Mode::unplugged));
    ASSERT_TRUE (MessageLoop::runUntil ([] { return ! controllerOnTheBus(); }, 60000));
    controller->getGadget().getBootloader().clearReports();

    // As after the request for update mode: the bootloader comes on the bus
    // while the user's job waits for it.
    const auto run = runUpdateAsUser ([] { controller->getGadget().switchToLater (Mode::bootloader); });

    EXPECT_EQ (run.command.exitCode, 0) << run.command.output;
    expectWholeImageFlashedAndControllerBack (run);
}
