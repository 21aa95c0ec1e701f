// The whole application in the test machine: it finds the controller by its
// port names, shows what the controller sends on every tab and follows the
// unplug.

#include "rig/ApplicationSession.h"

using namespace ApplicationSession;

TEST_F (ApplicationOnUsb, FindsTheControllerShowsWhatItSendsAndFollowsTheUnplug)
{
    Application app;

    ASSERT_TRUE (waitFor ([&] { return app.savedStatusIs (2); })) << app.traces();
    EXPECT_EQ (app.savedDevice()["firmwareVersion"].toString(), "1.4.2");
    EXPECT_EQ (app.savedDevice()["serialNumber"].toString(), "QO1-000042");

    // The snapshot list is asked for after the controller's first change event.
    controller->withProtocol ([] (ControllerProtocol& p) { p.sendSnapshotChange(); });
    ASSERT_TRUE (waitFor (
        [&] {
            return controller->withProtocol ([] (ControllerProtocol& p) { return p.countRequests (0x02, 0x05); }) > 0;
        }));

    controller->withProtocol (
        [] (ControllerProtocol& p)
        {
            p.sendSystemCall ("boot: firmware 1.4.2 ready");
            p.sendSystemCall ("preset: Two Pages loaded");
        });
    ASSERT_TRUE (controller->getGadget().send (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    ASSERT_TRUE (controller->getGadget().send (1, juce::MidiMessage::controllerEvent (2, 7, 99)));

    const auto traces = app.traces();
    for (const auto* line :
         { "requested device info", "requested memory info", "requested preset", "requested snapshots" })
        EXPECT_TRUE (traces.contains (line)) << line;

    const auto window = app.waitForWindow (appTitle);
    ASSERT_TRUE (window.has_value());
    juce::Thread::sleep (1000); // for the last messages to be painted: the pictures are for people

    auto picture = app.waitForNewPicture (*window, {});

    for (const auto& tab : tabs)
    {
        ASSERT_TRUE (app.click (*window, tab.place));

        if (juce::String (tab.name) != "logs") // shown from the start
            picture = app.waitForNewPicture (*window, picture);

        EXPECT_TRUE (app.capture (*window, tab.name));
    }

    ASSERT_TRUE (controller->getGadget().switchTo (Mode::unplugged));
    EXPECT_TRUE (waitFor ([&] { return app.savedStatusIs (0); })) << app.traces();
    app.waitForNewPicture (*window, picture);
    EXPECT_TRUE (app.capture (*window, "unplugged"));

    ASSERT_TRUE (app.requestClose());
    EXPECT_EQ (app.waitForExit (20000), 0);
}
