// The whole application in the test machine: a quit during a preset upload
// ends it within seconds; the close button and Ctrl-C during a flash are held
// off until the flash has ended.

#include "rig/ApplicationSession.h"

using namespace ApplicationSession;

namespace
{
juce::File writeFile (const juce::String& name, const juce::MemoryBlock& content)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.replaceWithData (content.getData(), content.getSize());
    return file;
}

juce::MemoryBlock textBlock (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

// The controller holds back its answer, so the upload's progress window stays
// up; then `quit` asks the application to quit. It must end within seconds
// rather than hang behind the window.
} // namespace

class QuitDuringATransfer : public ApplicationOnUsb
{
protected:
    static void quitDuringAnUpload (const std::function<void (Application&)>& quit);
};

void QuitDuringATransfer::quitDuringAnUpload (const std::function<void (Application&)>& quit)
{
    controller->withProtocol ([] (ControllerProtocol& p)
                              { p.setUploadAnswer (ControllerProtocol::UploadAnswer::Never); });
    const auto preset = writeFile ("held.qpr", textBlock ("{\"name\":\"Held\"}"));

    Application app;
    ASSERT_TRUE (waitFor ([&] { return app.savedStatusIs (2); })) << app.traces();
    const auto window = app.waitForWindow (appTitle);
    ASSERT_TRUE (window.has_value());

    const auto before = app.waitForNewPicture (*window, {});
    ASSERT_TRUE (app.click (*window, tabs[2].place));
    app.waitForNewPicture (*window, before);
    step ("on the preset tab");
    ASSERT_TRUE (app.choose (*window, loadPresetButton, "Select preset to load...", preset));
    step ("chose the preset");
    ASSERT_TRUE (app.waitForWindow ("Preset Upload").has_value()) << app.traces();
    ASSERT_TRUE (waitFor ([&] { return app.traces().contains ("requested preset upload"); })) << app.traces();

    quit (app);
    EXPECT_EQ (app.waitForExit (10000), 0) << app.traces() << app.describeThreads();
}

TEST_F (QuitDuringATransfer, TheCloseButtonDuringAPresetUploadEndsTheApplicationWithinSeconds)
{
    quitDuringAnUpload ([] (Application& app) { ASSERT_TRUE (app.requestClose()); });
}

TEST_F (QuitDuringATransfer, CtrlCDuringAPresetUploadEndsTheApplicationWithinSeconds)
{
    quitDuringAnUpload ([] (Application& app) { app.interrupt(); });
}

// The close button and Ctrl-C while the firmware is written are held off: the
// flash goes on to the end, and then the application quits as it was asked to.
TEST_F (QuitDuringATransfer, TheCloseButtonAndCtrlCDuringAFlashQuitOnceTheFlashHasEnded)
{
    juce::MemoryBlock imageBytes (300 * 1088);
    imageBytes.fillWith (0x3C);
    const auto image = writeFile ("firmware.img", imageBytes);
    auto& bootloader = controller->getGadget().getBootloader();
    bootloader.clearReports();
    bootloader.storeMilliseconds = 20; // six seconds or more of flashing

    Application app;
    ASSERT_TRUE (waitFor ([&] { return app.savedStatusIs (2); })) << app.traces();
    const auto window = app.waitForWindow (appTitle);
    ASSERT_TRUE (window.has_value());

    ASSERT_TRUE (app.choose (*window, updateButton, "Select firmware to upload...", image));
    step ("chose the image");
    ASSERT_TRUE (app.waitForWindow ("Firmware Update").has_value()) << app.traces();
    ASSERT_TRUE (waitFor ([&] { return bootloader.getReports().size() >= 10; })) << app.traces();

    ASSERT_TRUE (app.requestClose());
    app.interrupt();
    EXPECT_FALSE (app.waitForExit (1500).has_value()) << "quit during the flash";

    ASSERT_TRUE (waitFor ([&] { return bootloader.getReports().size() == 301; }, 60000)) << app.traces();
    EXPECT_TRUE (FunctionFsBootloader::isRebootReport (bootloader.getReports().back()));

    step ("flash over");
    EXPECT_EQ (app.waitForExit (20000), 0) << app.traces() << app.describeThreads();
    bootloader.storeMilliseconds = 0;
}
