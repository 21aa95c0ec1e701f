/*
 * Tests the MIDI port rules: recognising the controller's port names and their port numbers,
 * building a six-port descriptor from lists of inputs and outputs, checking that a stored
 * descriptor's identifiers are still listed, refreshing those identifiers by name, and comparing
 * and printing descriptors. Most tests pass explicit device lists built with the helpers below.
 * The last test installs in-memory ports through MidiPortAccess::ScopedUse and a simulated
 * controller, so the overloads that take no lists read those ports instead. Expected descriptors
 * are compared as one string of the six identifiers in field order, so a port in the wrong role
 * shows up directly in the failure.
 */
#include "device/Midi.h"
#include "doubles/InMemoryMidiPorts.h"
#include "sim/SimulatedController.h"

#include <gtest/gtest.h>

namespace
{
using Descriptor = Midi::DevicePortsDescriptor;
using Devices = juce::Array<juce::MidiDeviceInfo>;

// Keeps the braced order, since the tested functions take arrays and the order decides which of
// several hits of one role wins.
Devices list (std::initializer_list<juce::MidiDeviceInfo> devices)
{
    Devices result;

    for (const auto& device : devices)
        result.add (device);

    return result;
}

// The six identifiers in field order, or "none".
juce::String identifiers (const std::optional<Descriptor>& d)
{
    // A missing descriptor prints "none", so it compares against a plain string like a found one;
    // an empty identifier leaves two spaces in a row, as in the control-only case below.
    if (! d.has_value())
        return "none";

    return d->controlInputPort.identifier + " " + d->controlOutputPort.identifier + " "
        + d->monitor1InputPort.identifier + " " + d->monitor1OutputPort.identifier + " "
        + d->monitor2InputPort.identifier + " " + d->monitor2OutputPort.identifier;
}

// Field i takes names[i] and ids[i], in the same field order that identifiers prints, so the
// expected strings line up with the id arrays.
Descriptor descriptorOf (const char* const (&ids)[6], const char* const (&names)[6])
{
    Descriptor d;
    juce::MidiDeviceInfo* fields[] = { &d.controlInputPort,   &d.controlOutputPort, &d.monitor1InputPort,
                                       &d.monitor1OutputPort, &d.monitor2InputPort, &d.monitor2OutputPort };

    for (int i = 0; i < 6; ++i)
        *fields[i] = { names[i], ids[i] };

    return d;
}

// A controller's three pairs under one client number, in the order the system lists them.
Devices controllerPorts (const juce::String& client)
{
    // Identifiers are "<client>-<n>": for client "24" the CTRL pair is "24-2", and the expected
    // strings below read control from -2, monitor 1 from -0 and monitor 2 from -1.
    return list ({ { "Quorvel Controller MIDI 1", client + "-0" },
                   { "Quorvel Controller MIDI 2", client + "-1" },
                   { "Quorvel Controller CTRL", client + "-2" } });
}

// Neither name is recognised by the rule, so these ports show that unrelated devices are skipped
// wherever they sit in a list.
Devices foreignPorts() { return list ({ { "Midi Through Port-0", "14-0" }, { "Other Synth MIDI 3", "28-0" } }); }

// Lists are appended in argument order, so ports of a later list come later, which decides the
// winner where the later hit of a role is kept.
Devices join (std::initializer_list<Devices> lists)
{
    Devices all;

    for (const auto& list : lists)
        all.addArray (list);

    return all;
}
} // namespace

TEST (MidiPortNameRule, RecognisesTheControllersPortsAndTheirPairs)
{
    struct Case
    {
        const char* name;
        int input; // port number, -1 when not recognised
        int output;
    };

    // Names match without regard to case or surrounding spaces. MIDI 1, 2 and 3 (or Port 1 to 3)
    // give numbers 0, 1 and 2, and CTRL gives 2 in both directions, while MIDIIN and MIDIOUT names
    // count for one direction only. Number 4, other suffixes, a device name without its space and
    // the empty string are not recognised.
    const Case cases[] = {
        { "Quorvel Controller", 0, 0 },
        { "QUORVEL CONTROLLER", 0, 0 },
        { "  quorvel controller  ", 0, 0 },
        { "Quorvel Controller Quorvel Controller", 0, 0 },
        { "Quorvel Controller MIDI 1", 0, 0 },
        { "Quorvel Controller Port 1", 0, 0 },
        { "Quorvel Controller MIDI 2", 1, 1 },
        { "Quorvel Controller Port 2", 1, 1 },
        { "Quorvel Controller MIDI 3", 2, 2 },
        { "quorvel controller port 3", 2, 2 },
        { "Quorvel Controller CTRL", 2, 2 },
        { "Quorvel Controller Ctrl Port 1", 2, 2 },
        { "Quorvel Controller MIDIIN3", 2, -1 },
        { "Quorvel Controller MIDIOUT3", -1, 2 },
        { "Quorvel Controller MIDIIN2", 1, -1 },
        { "Quorvel Controller MIDIOUT2", -1, 1 },
        { "Quorvel Controller:Quorvel Controller MIDI 2 24:1", 1, 1 },
        { "Quorvel Controller MIDI 4", -1, -1 },
        { "Quorvel Controller Editor", -1, -1 },
        { "QuorvelController MIDI 1", -1, -1 },
        { "Other Device MIDI 3", -1, -1 },
        { "", -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A port number that is not recognised must stay as it was.
        juce::uint8 inputNumber = 99, outputNumber = 99;
        EXPECT_EQ (Midi::isQuorvelMidiIn (c.name, &inputNumber), c.input >= 0);
        EXPECT_EQ (Midi::isQuorvelMidiOut (c.name, &outputNumber), c.output >= 0);
        // For "...MIDIIN3" the input reads 2 while the output byte must still read 99, since only
        // a successful match writes the number.
        EXPECT_EQ ((int) inputNumber, c.input >= 0 ? c.input : 99);
        EXPECT_EQ ((int) outputNumber, c.output >= 0 ? c.output : 99);
    }
}

TEST (MidiPortDiscovery, FindsOneDescriptorWhenTheHitsMakeWholeControllers)
{
    struct Case
    {
        const char* what;
        Devices inputs, outputs;
        const char* expected;
    };

    // All three names map to number 2, so the control role is hit three times and both monitor
    // inputs stay empty.
    const auto controlOnly = list ({ { "Quorvel Controller CTRL", "30-0" },
                                     { "Quorvel Controller MIDI 3", "30-1" },
                                     { "Quorvel Controller Port 3", "30-2" } });

    // The later recognised port of each role is kept. In the shown cases a descriptor is returned
    // when each side holds three or six recognised ports; two, four or zero on either side give
    // none.
    const Case cases[] = {
        { "one controller among other devices",
          join ({ foreignPorts(), controllerPorts ("24") }),
          join ({ controllerPorts ("24"), foreignPorts() }),
          "24-2 24-2 24-0 24-0 24-1 24-1" },
        { "two controllers: the later of each role",
          join ({ controllerPorts ("24"), controllerPorts ("28") }),
          join ({ controllerPorts ("24"), controllerPorts ("28") }),
          "28-2 28-2 28-0 28-0 28-1 28-1" },
        { "three inputs of the control role", controlOnly, controllerPorts ("24"), "30-2 24-2  24-0  24-1" },
        { "nothing recognised", foreignPorts(), foreignPorts(), "none" },
        { "two inputs",
          list ({ controllerPorts ("24")[0], controllerPorts ("24")[2] }),
          controllerPorts ("24"),
          "none" },
        { "four inputs",
          join ({ controllerPorts ("24"), list ({ { "Quorvel Controller", "40-0" } }) }),
          controllerPorts ("24"),
          "none" },
        { "complete inputs, two outputs",
          controllerPorts ("24"),
          list ({ controllerPorts ("24")[0], controllerPorts ("24")[1] }),
          "none" },
        { "no outputs", controllerPorts ("24"), {}, "none" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (identifiers (Midi::discoverDevicePorts (c.inputs, c.outputs)), c.expected);
    }
}

TEST (MidiPortDiscovery, ChecksThatEveryIdentifierIsListedInEitherDirection)
{
    // Availability goes by identifier alone, so these names match no listed port and the cases
    // still pass.
    const char* const names[6] = { "a", "b", "c", "d", "e", "f" };
    const auto stored = descriptorOf ({ "24-2", "24-2", "24-0", "24-0", "24-1", "24-1" }, names);

    struct Case
    {
        const char* what;
        Devices inputs, outputs;
        bool available;
    };

    // An identifier counts as listed when it is found among the inputs or among the outputs,
    // whichever field it fills. A controller that comes back under client 25 fails even though its
    // names are the same.
    const Case cases[] = {
        { "all listed", controllerPorts ("24"), controllerPorts ("24"), true },
        { "names do not matter", list ({ { "x", "24-0" }, { "y", "24-1" }, { "z", "24-2" } }), {}, true },
        { "outputs found among the inputs", controllerPorts ("24"), foreignPorts(), true },
        { "inputs found among the outputs", {}, controllerPorts ("24"), true },
        { "one missing", list ({ controllerPorts ("24")[0], controllerPorts ("24")[2] }), foreignPorts(), false },
        { "same names, new identifiers", controllerPorts ("25"), controllerPorts ("25"), false },
        { "nothing listed", {}, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (Midi::checkDevicePortsAreAvailable (stored, c.inputs, c.outputs), c.available);
    }

    // A default-constructed descriptor is not reported available against the foreign ports.
    EXPECT_FALSE (Midi::checkDevicePortsAreAvailable (Descriptor(), foreignPorts(), foreignPorts()));
}

TEST (MidiPortDiscovery, RefreshesAllSixIdentifiersByNameOrNone)
{
    // refreshIdentifiers looks up these stored names; the identifiers start at client 24.
    const char* const names[6] = { "Quorvel Controller CTRL",   "Quorvel Controller CTRL",
                                   "Quorvel Controller MIDI 1", "Quorvel Controller MIDI 1",
                                   "Quorvel Controller MIDI 2", "Quorvel Controller MIDI 2" };
    const auto stored = descriptorOf ({ "24-2", "24-2", "24-0", "24-0", "24-1", "24-1" }, names);

    struct Case
    {
        const char* what;
        Devices inputs, outputs;
        bool refreshed;
        const char* expected;
    };

    // Input fields are looked up among the inputs and output fields among the outputs, and the
    // later listing of a name wins. When any of the six names is missing, the call returns false
    // and leaves every identifier as it was.
    const Case cases[] = {
        { "plugged in again", controllerPorts ("31"), controllerPorts ("31"), true, "31-2 31-2 31-0 31-0 31-1 31-1" },
        { "inputs and outputs under different identifiers",
          controllerPorts ("31"),
          controllerPorts ("32"),
          true,
          "31-2 32-2 31-0 32-0 31-1 32-1" },
        { "a name listed twice: the later one",
          join ({ controllerPorts ("31"), list ({ { "Quorvel Controller CTRL", "33-2" } }) }),
          controllerPorts ("31"),
          true,
          "33-2 31-2 31-0 31-0 31-1 31-1" },
        { "one output name missing",
          controllerPorts ("31"),
          list ({ controllerPorts ("31")[0], controllerPorts ("31")[2] }),
          false,
          "24-2 24-2 24-0 24-0 24-1 24-1" },
        { "an input name only among the outputs",
          list ({ controllerPorts ("31")[0], controllerPorts ("31")[1] }),
          controllerPorts ("31"),
          false,
          "24-2 24-2 24-0 24-0 24-1 24-1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case works on its own copy, so a failed refresh can be checked against the stored
        // identifiers.
        auto descriptor = stored;
        EXPECT_EQ (Midi::refreshIdentifiers (descriptor, c.inputs, c.outputs), c.refreshed);
        EXPECT_EQ (identifiers (descriptor), c.expected);
        // toString prints names only, so equal strings show that the refresh rewrote identifiers
        // and nothing else.
        EXPECT_EQ (descriptor.toString(), stored.toString()); // names unchanged
    }
}

TEST (MidiPortDiscovery, DescriptorsAreEqualByIdentifiersAndShowTheirNames)
{
    const auto a = descriptorOf ({ "1", "2", "3", "4", "5", "6" }, { "A", "B", "C", "D", "E", "F" });
    const auto renamed = descriptorOf ({ "1", "2", "3", "4", "5", "6" }, { "G", "H", "I", "J", "K", "L" });

    // Equality compares identifiers only: renaming all six ports keeps the descriptors equal,
    // while changing any single identifier to "9" in the loop below makes them differ.
    EXPECT_TRUE (a == renamed);
    EXPECT_FALSE (a != renamed);

    for (int field = 0; field < 6; ++field)
    {
        SCOPED_TRACE (field);
        const char* ids[6] = { "1", "2", "3", "4", "5", "6" };
        ids[field] = "9";
        const auto moved =
            descriptorOf ({ ids[0], ids[1], ids[2], ids[3], ids[4], ids[5] }, { "A", "B", "C", "D", "E", "F" });
        EXPECT_TRUE (a != moved);
        EXPECT_FALSE (a == moved);
    }

    // Each field appears under its own name with the port name in quotes, in field order.
    EXPECT_EQ (a.toString(),
               "{ controlInputPort='A' controlOutputPort='B' monitor1InputPort='C' monitor1OutputPort='D' "
               "monitor2InputPort='E' monitor2OutputPort='F' }");
    EXPECT_TRUE (Descriptor() == Descriptor());
}

TEST (MidiPortDiscovery, TheStaticOperationsReadThePortsInUse)
{
    InMemoryMidiPorts ports;
    // While use lives, the overloads of discoverDevicePorts, checkDevicePortsAreAvailable and
    // refreshIdentifiers that take no lists read ports, so it must outlive every call below.
    const MidiPortAccess::ScopedUse use (ports);
    SimulatedController::addForeignDevices (ports);
    SimulatedController controller (ports, 24);

    // Before plug only the foreign devices are listed, so nothing is discovered.
    EXPECT_EQ (identifiers (Midi::discoverDevicePorts()), "none");

    controller.plug();
    const auto found = Midi::discoverDevicePorts();
    EXPECT_EQ (identifiers (found), "24-2 24-2 24-0 24-0 24-1 24-1");
    ASSERT_TRUE (found.has_value());
    EXPECT_TRUE (Midi::checkDevicePortsAreAvailable (*found));

    // Plugged in again, the controller comes back under another client number.
    controller.unplug();
    SimulatedController again (ports, 36);
    again.plug();

    // The copy keeps the client 24 identifiers, which are no longer listed, so availability fails
    // until the refresh finds the same names under client 36.
    auto stored = *found;
    EXPECT_FALSE (Midi::checkDevicePortsAreAvailable (stored));
    EXPECT_TRUE (Midi::refreshIdentifiers (stored));
    EXPECT_EQ (identifiers (stored), "36-2 36-2 36-0 36-0 36-1 36-1");
}
