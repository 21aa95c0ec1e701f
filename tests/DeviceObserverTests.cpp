// A view following the device: property changes of the DEVICE node become one
// later refresh per batch, on the message thread.

#include "model/Model.h"
#include "model/ObserverOf.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Counts its refreshes; a test may have it change the device while it refreshes.
struct CountingObserver : ObserverOf<Device>
{
    using ObserverOf<Device>::ObserverOf;

    // Runs for each delivered refresh and checks two things: that it arrives on the message
    // thread, and that the device it is handed shares its tree with the handle being observed.
    void handleObservableDidChange (Device& device) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        EXPECT_EQ (device.state, getObservable().state);
        ++calls;

        // std::exchange empties duringRefresh before calling it, so the injected change runs only
        // once. Without that, every refresh would change the device again and refreshes would
        // never stop.
        if (duringRefresh)
            std::exchange (duringRefresh, nullptr) (device);
    }

    // Refreshes received so far. Tests set it back to zero before counting their own changes.
    int calls = 0;
    std::function<void (Device&)> duringRefresh;
};

// Builds a port choice with both control ports filled. Tests store it on the node and sometimes
// alter it, to check whether port changes refresh the view.
Device::ConnectionConfiguration somePorts()
{
    Device::ConnectionConfiguration config;
    config.control.inputPort = { "Quorvel One MIDI 3", "in-3" };
    config.control.outputPort = { "Quorvel One MIDI 3", "out-3" };
    return config;
}

// Gives the node a value for each of the eight run-time properties. The reset and removal cases
// then act on values that are really present.
void holdAllEightRunTimeValues (Device& device)
{
    auto& tree = device.state;
    tree.setProperty (ID::modelId, "Quorvel One", nullptr);
    tree.setProperty (ID::serialNumber, "QO1-000042", nullptr);
    tree.setProperty (ID::firmwareVersion, "1.4.0", nullptr);
    tree.setProperty (ID::hardwareRevision, "2.3", nullptr);
    tree.setProperty (ID::currentPresetName, "Strings", nullptr);
    tree.setProperty (ID::currentSnapshotBank, 3, nullptr);
    tree.setProperty (ID::ramAvailable, 37, nullptr);
    tree.setProperty (ID::connectionStatus, 2, nullptr);
}

// A node with all eight run-time values and a stored port choice, observed
// from a handle of its own.
class DeviceObserver : public ::testing::Test
{
protected:
    // Filling the node and storing ports queue a refresh for the fixture observer. Running the
    // loop delivers that refresh, and zeroing the count afterwards leaves only the test's own
    // changes counted. If the loop fails, ASSERT stops the test.
    void SetUp() override
    {
        holdAllEightRunTimeValues (device);
        device.setConnectionConfiguration (somePorts());
        ASSERT_TRUE (MessageLoop::runPosted());
        observer.calls = 0;
    }

    // The refreshes that `change` gives on a node of its own, set up as above.
    static int refreshesAfter (const std::function<void (Device&)>& change)
    {
        // Each case gets a fresh node, so no case sees refreshes left over from another case or
        // from the fixture.
        Device node{ juce::ValueTree (ID::DEVICE) };
        holdAllEightRunTimeValues (node);
        node.setConnectionConfiguration (somePorts());
        // The watcher is built only after the node is filled, and the cases expecting zero rely on
        // the setup changes not reaching it.
        CountingObserver watcher{ Device (node) };

        change (node);
        EXPECT_TRUE (MessageLoop::runPosted());
        EXPECT_TRUE (MessageLoop::runPosted()); // a second turn shows that no late call comes
        return watcher.calls;
    }

    int refreshesOfTheFixtureAfter (const std::function<void (Device&)>& change)
    {
        // The count is zeroed first, so refreshes from earlier in the same test do not add to the
        // result.
        observer.calls = 0;
        change (device);
        EXPECT_TRUE (MessageLoop::runPosted());
        EXPECT_TRUE (MessageLoop::runPosted());
        return observer.calls;
    }

    // The device is declared before the observer, so it is built first and destroyed last. This
    // matters because the observer is built from it.
    Device device{ juce::ValueTree (ID::DEVICE) };
    CountingObserver observer{ Device (device) };
};
} // namespace

TEST_F (DeviceObserver, NothingIsDeliveredAtConstruction)
{
    // This observer is given the fixture device itself rather than a copied handle, and a loop
    // turn must still deliver nothing to it.
    CountingObserver fresh{ device };
    ASSERT_TRUE (MessageLoop::runPosted());
    EXPECT_EQ (fresh.calls, 0);
}

TEST_F (DeviceObserver, ChangesOfTheDeviceNodeItselfGiveOneRefreshPerBatch)
{
    struct Case
    {
        const char* change;
        std::function<void (Device&)> apply;
        int refreshes;
    };

    // Zero is expected for three kinds of change: setting a value already held, removing an absent
    // key, and changes to children, stored ports or a parent. Only a real change to the node's own
    // properties refreshes.
    const Case cases[] = {
        { "a property added", [] (Device& d) { d.state.setProperty ("unknownKey", 1, nullptr); }, 1 },
        { "a property set to another value",
          [] (Device& d) { d.setConnectionStatus (Device::ConnectionStatus::Connecting); },
          1 },
        { "a property set to the value it holds",
          [] (Device& d) { d.setConnectionStatus (Device::ConnectionStatus::NormalMode); },
          0 },
        { "a present property removed", [] (Device& d) { d.state.removeProperty (ID::modelId, nullptr); }, 1 },
        { "an absent property removed", [] (Device& d) { d.state.removeProperty ("neverThere", nullptr); }, 0 },
        { "a reset of all eight run-time values", [] (Device& d) { d.reset(); }, 1 },
        { "a device-information answer",
          [] (Device& d)
          { d.updateDeviceInfoFromResponse (R"({"serial":"QO1-7","versionText":"1.5.0","hwRevision":"2.4"})"); },
          1 },
        { "a hundred changes in a row",
          [] (Device& d)
          {
              // The last value set is 99 % 12 = 3, which equals the bank held from setup. One
              // refresh is still expected, because the values in between did change.
              for (int i = 0; i < 100; ++i)
                  d.setCurrentSnapshotBank (i % 12);
          },
          1 },
        { "the stored ports written anew",
          [] (Device& d)
          {
              // Only the input port identifier differs, so the stored configuration really
              // changes, yet no refresh is expected.
              auto other = somePorts();
              other.control.inputPort.identifier = "in-4";
              d.setConnectionConfiguration (other);
          },
          0 },
        { "the stored ports cleared", [] (Device& d) { d.clearConnectionConfiguration(); }, 0 },
        { "a property of a stored port changed",
          [] (Device& d)
          { d.state.getChildWithName (ID::PORTS).getChild (0).setProperty (ID::name, "renamed", nullptr); },
          0 },
        { "a child added and moved",
          [] (Device& d)
          {
              // Both calls act on children of the node, not on its own properties, so neither may
              // refresh.
              d.state.appendChild (juce::ValueTree ("EXTRA"), nullptr);
              d.state.moveChild (0, 1, nullptr);
          },
          0 },
        { "the node given a parent",
          [] (Device& d) { juce::ValueTree ("QUORVEL").appendChild (d.state, nullptr); },
          0 },
    };

    for (const auto& c : cases)
    {
        // SCOPED_TRACE adds the case's label to any failure message, so a failing case can be
        // identified.
        SCOPED_TRACE (c.change);
        EXPECT_EQ (refreshesAfter (c.apply), c.refreshes);
    }
}

TEST_F (DeviceObserver, TheRefreshReadsTheValuesOfTheMomentItRuns)
{
    juce::StringArray seen;
    struct Reader : ObserverOf<Device>
    {
        Reader (const Device& d, juce::StringArray& s) : ObserverOf<Device> (d), seen (s) {}
        void handleObservableDidChange (Device& d) override { seen.add (d.getConnectionStatusForDisplay()); }
        juce::StringArray& seen;
    } reader (device, seen);

    // Both sets happen before the loop runs and fold into one refresh. That refresh reads the
    // status current when it runs, so only the last value is seen.
    device.setConnectionStatus (Device::ConnectionStatus::Connecting);
    device.setConnectionStatus (Device::ConnectionStatus::UpdateMode);
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_EQ (seen, juce::StringArray ("Update Mode"));
}

TEST_F (DeviceObserver, AChangeMadeDuringTheRefreshGivesOneMoreRefresh)
{
    // Setting bank 4 causes one refresh, and that refresh sets bank 5, which posts one more. The
    // second loop turn delivers it, giving 2. Emptying the callback stops a third.
    observer.duringRefresh = [] (Device& d) { d.setCurrentSnapshotBank (5); };

    EXPECT_EQ (refreshesOfTheFixtureAfter ([] (Device& d) { d.setCurrentSnapshotBank (4); }), 2);
    EXPECT_EQ (device.getCurrentSnapshotBank(), 5);
}

TEST_F (DeviceObserver, TwoObserversOfOneNodeGetOneRefreshEach)
{
    // A second handle built straight from the fixture's tree, observing the same node.
    CountingObserver second{ Device (device.state) };

    // The reset and the status set fall in one batch, and each observer gets one refresh for it.
    EXPECT_EQ (refreshesOfTheFixtureAfter (
                   [] (Device& d)
                   {
                       d.reset();
                       d.setConnectionStatus (Device::ConnectionStatus::Connecting);
                   }),
               1);
    EXPECT_EQ (second.calls, 1);
}

TEST_F (DeviceObserver, AnObserverDestroyedWhileARefreshIsPendingGetsNone)
{
    int deliveredToDestroyed = 0;
    struct Flagging : ObserverOf<Device>
    {
        Flagging (const Device& d, int& c) : ObserverOf<Device> (d), count (c) {}
        void handleObservableDidChange (Device&) override { ++count; }
        int& count;
    };

    // The observer is registered, a change is queued for it, and it is destroyed before the loop
    // delivers anything.
    auto doomed = std::make_unique<Flagging> (device, deliveredToDestroyed);
    device.setConnectionStatus (Device::ConnectionStatus::Disconnected);
    doomed.reset();

    // Later changes do not reach it either: its registration went with it.
    device.setConnectionStatus (Device::ConnectionStatus::Connecting);
    ASSERT_TRUE (MessageLoop::runPosted());

    EXPECT_EQ (deliveredToDestroyed, 0);
    // The fixture observer sees both status changes as a single refresh.
    EXPECT_EQ (observer.calls, 1);
}
