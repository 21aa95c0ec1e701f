/*
 * Tests how a Device keeps its connection configuration, a control port pair plus two optional
 * monitor pairs, in its ValueTree state. Writing puts a PORTS child with one INPUT or OUTPUT child
 * per port, each carrying type, name and identifier. Reading gives a configuration only when
 * exactly six children cover each role and direction once with a non-empty identifier. Helpers
 * build configurations, flatten them to text for comparison, and hand-build stored trees to try
 * malformed ones.
 */
#include "model/Model.h"

#include <gtest/gtest.h>

namespace
{
using Config = Device::ConnectionConfiguration;

// Every name and identifier carries the tag, so a read-back that mixes two configurations or swaps
// roles shows up in the comparison.
Config makeConfig (const juce::String& tag)
{
    Config config;
    config.control = { { "Ctrl In " + tag, "c-in-" + tag }, { "Ctrl Out " + tag, "c-out-" + tag } };
    config.monitor1 =
        Config::PortDescriptor{ { "One In " + tag, "1-in-" + tag }, { "One Out " + tag, "1-out-" + tag } };
    config.monitor2 =
        Config::PortDescriptor{ { "Two In " + tag, "2-in-" + tag }, { "Two Out " + tag, "2-out-" + tag } };
    return config;
}

juce::String describe (const juce::MidiDeviceInfo& port) { return port.name + "|" + port.identifier; }

// Flattens a whole configuration, with absent monitors as "absent", so one EXPECT_EQ compares all
// six ports.
juce::String describe (const Config& config)
{
    auto text = describe (config.control.inputPort) + " " + describe (config.control.outputPort);

    for (const auto& monitor : { config.monitor1, config.monitor2 })
        text << " " << (monitor ? describe (monitor->inputPort) + " " + describe (monitor->outputPort) : "absent");

    return text;
}

// One stored child: its node type and its three properties, nullptr for an absent one.
struct Child
{
    const char* node;
    const char* type;
    const char* name;
    const char* identifier;
};

// Writes children straight into a PORTS node, bypassing setConnectionConfiguration, so the reader
// can be given stored states the writer would never make.
Device deviceWithPorts (std::initializer_list<Child> children)
{
    Device device (juce::ValueTree{ ID::DEVICE });
    juce::ValueTree ports (ID::PORTS);

    for (const auto& c : children)
    {
        // Properties are set in the order type, name, identifier, and a nullptr field leaves that
        // property out.
        juce::ValueTree child{ juce::Identifier (c.node) };

        if (c.type != nullptr)
            child.setProperty (ID::type, c.type, nullptr);
        if (c.name != nullptr)
            child.setProperty (ID::name, c.name, nullptr);
        if (c.identifier != nullptr)
            child.setProperty (ID::identifier, c.identifier, nullptr);

        ports.appendChild (child, nullptr);
    }

    device.state.appendChild (ports, nullptr);
    return device;
}

// These are the six well-formed children, one per role and direction; the failing cases below swap
// one of them out.
const Child controlIn{ "INPUT", "control", "CI", "c-in" };
const Child controlOut{ "OUTPUT", "control", "CO", "c-out" };
const Child monitor1In{ "INPUT", "monitor1", "1I", "1-in" };
const Child monitor1Out{ "OUTPUT", "monitor1", "1O", "1-out" };
const Child monitor2In{ "INPUT", "monitor2", "2I", "2-in" };
const Child monitor2Out{ "OUTPUT", "monitor2", "2O", "2-out" };
} // namespace

TEST (StoredPortConfiguration, IsWrittenAsSixChildrenInFixedOrderAndReadBack)
{
    Device device (juce::ValueTree{ ID::DEVICE });
    device.setConnectionConfiguration (makeConfig ("a"));

    const auto ports = device.state.getChildWithName (ID::PORTS);
    ASSERT_TRUE (ports.isValid());
    // PORTS has no properties of its own; everything lives in the children.
    EXPECT_EQ (ports.getNumProperties(), 0);

    const char* expected[][4] = {
        { "INPUT", "control", "Ctrl In a", "c-in-a" }, { "OUTPUT", "control", "Ctrl Out a", "c-out-a" },
        { "INPUT", "monitor1", "One In a", "1-in-a" }, { "OUTPUT", "monitor1", "One Out a", "1-out-a" },
        { "INPUT", "monitor2", "Two In a", "2-in-a" }, { "OUTPUT", "monitor2", "Two Out a", "2-out-a" }
    };
    ASSERT_EQ (ports.getNumChildren(), 6);

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        const auto child = ports.getChild (i);
        EXPECT_EQ (child.getType().toString(), expected[i][0]);
        // Property order is checked too, since it fixes the attribute order in the XML form below.
        ASSERT_EQ (child.getNumProperties(), 3);
        EXPECT_EQ (child.getPropertyName (0), ID::type);
        EXPECT_EQ (child.getPropertyName (1), ID::name);
        EXPECT_EQ (child.getPropertyName (2), ID::identifier);
        EXPECT_EQ (child[ID::type].toString(), expected[i][1]);
        EXPECT_EQ (child[ID::name].toString(), expected[i][2]);
        EXPECT_EQ (child[ID::identifier].toString(), expected[i][3]);
    }

    const auto readBack = device.getConnectionConfiguration();
    ASSERT_TRUE (readBack.has_value());
    EXPECT_EQ (describe (*readBack), describe (makeConfig ("a")));
}

TEST (StoredPortConfiguration, SurvivesTheSavedStateXmlForm)
{
    Device device (juce::ValueTree{ ID::DEVICE });
    device.setConnectionConfiguration (makeConfig ("x"));

    const auto xml = device.state.createXml();
    ASSERT_NE (xml, nullptr);
    // The XML must carry the attributes in the stored order: type, name, identifier.
    EXPECT_NE (xml->toString().indexOf ("<INPUT type=\"control\" name=\"Ctrl In x\" identifier=\"c-in-x\"/>"), -1);

    // A new device built from the parsed XML must read back the same configuration.
    Device restored (juce::ValueTree::fromXml (*xml));
    const auto readBack = restored.getConnectionConfiguration();
    ASSERT_TRUE (readBack.has_value());
    EXPECT_EQ (describe (*readBack), describe (makeConfig ("x")));
}

TEST (StoredPortConfiguration, ReadsOnlyExactlySixPairsAndDirectionsWithIdentifiers)
{
    struct Case
    {
        const char* what;
        std::initializer_list<Child> children;
        bool present;
    };

    const Child noType{ "INPUT", nullptr, "CI", "c-in" };
    const Child noIdentifier{ "OUTPUT", "monitor2", "2O", nullptr };
    const Child emptyIdentifier{ "OUTPUT", "monitor2", "2O", "" };
    const Child foreignRole{ "OUTPUT", "monitor3", "3O", "3-out" };
    const Child foreignNode{ "THRU", "monitor2", "2O", "2-out" };

    // Child order does not matter to the reader, but the count must be exactly six. Each child
    // needs a type naming one of the three roles, a node type of INPUT or OUTPUT and a non-empty
    // identifier. A duplicate or an unknown child means no configuration, even when all six ports
    // are present.
    const Case cases[] = {
        { "complete, written order",
          { controlIn, controlOut, monitor1In, monitor1Out, monitor2In, monitor2Out },
          true },
        { "complete, reverse order",
          { monitor2Out, monitor2In, monitor1Out, monitor1In, controlOut, controlIn },
          true },
        { "five children", { controlIn, controlOut, monitor1In, monitor1Out, monitor2In }, false },
        { "seven children, six complete",
          { controlIn, controlOut, monitor1In, monitor1Out, monitor2In, monitor2Out, foreignRole },
          false },
        { "no type first", { noType, controlOut, monitor1In, monitor1Out, monitor2In, monitor2Out }, false },
        { "no type last", { controlIn, controlOut, monitor1In, monitor1Out, monitor2In, noType }, false },
        { "no identifier", { controlIn, controlOut, monitor1In, monitor1Out, monitor2In, noIdentifier }, false },
        { "empty identifier", { controlIn, controlOut, monitor1In, monitor1Out, monitor2In, emptyIdentifier }, false },
        { "control input twice", { controlIn, controlOut, monitor1In, monitor1Out, monitor2In, controlIn }, false },
        { "unknown role in place of a port",
          { controlIn, controlOut, monitor1In, monitor1Out, monitor2In, foreignRole },
          false },
        { "unknown node type in place of a port",
          { controlIn, controlOut, monitor1In, monitor1Out, monitor2In, foreignNode },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto config = deviceWithPorts (c.children).getConnectionConfiguration();
        ASSERT_EQ (config.has_value(), c.present);

        if (config)
        {
            // Spot checks show the values land in their roles even for the reversed order.
            EXPECT_EQ (config->control.inputPort.identifier, "c-in");
            EXPECT_EQ (config->monitor1->outputPort.identifier, "1-out");
            EXPECT_EQ (config->monitor2->inputPort.name, "2I");
        }
    }
}

TEST (StoredPortConfiguration, MissingNameReadsAsUntitledPort)
{
    const Child noName{ "OUTPUT", "monitor1", nullptr, "1-out" };
    const auto config = deviceWithPorts ({ controlIn, controlOut, monitor1In, noName, monitor2In, monitor2Out })
                            .getConnectionConfiguration();

    ASSERT_TRUE (config.has_value());
    // A missing name is not fatal: it reads as "<Untitled Port>" while the identifier is kept.
    EXPECT_EQ (config->monitor1->outputPort.name, "<Untitled Port>");
    EXPECT_EQ (config->monitor1->outputPort.identifier, "1-out");
}

TEST (StoredPortConfiguration, IncompleteConfigurationsAreStoredButReadAsNone)
{
    struct Case
    {
        const char* what;
        bool monitor1, monitor2;
        int children;
    };

    // Writing does not refuse an incomplete configuration: it stores two children per present
    // pair, 4 without monitor 2 and 2 without either, but reading such a state gives none.
    const Case cases[] = { { "without monitor 2", true, false, 4 }, { "without both monitors", false, false, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto config = makeConfig ("b");

        if (! c.monitor1)
            config.monitor1.reset();
        if (! c.monitor2)
            config.monitor2.reset();

        Device device (juce::ValueTree{ ID::DEVICE });
        device.setConnectionConfiguration (config);

        EXPECT_EQ (device.state.getChildWithName (ID::PORTS).getNumChildren(), c.children);
        EXPECT_FALSE (device.getConnectionConfiguration().has_value());
    }
}

TEST (StoredPortConfiguration, WritingReplacesAndClearingRemovesTheOneStoredConfiguration)
{
    Device device (juce::ValueTree{ ID::DEVICE });
    // Clearing with nothing stored adds nothing, not even an empty PORTS node.
    device.clearConnectionConfiguration();
    EXPECT_EQ (device.state.getNumChildren(), 0);

    device.setConnectionConfiguration (makeConfig ("first"));
    device.setConnectionConfiguration (makeConfig ("second"));

    // The second write replaces the first rather than adding a second PORTS node.
    EXPECT_EQ (device.state.getNumChildren(), 1);
    ASSERT_TRUE (device.getConnectionConfiguration().has_value());
    EXPECT_EQ (describe (*device.getConnectionConfiguration()), describe (makeConfig ("second")));

    device.setConnectionStatus (Device::ConnectionStatus::NormalMode);
    // reset, after a status change, leaves the stored configuration in place.
    device.reset();
    EXPECT_TRUE (device.getConnectionConfiguration().has_value());

    device.clearConnectionConfiguration();
    // Clearing removes the PORTS node itself, not just its children.
    EXPECT_FALSE (device.state.getChildWithName (ID::PORTS).isValid());
    EXPECT_FALSE (device.getConnectionConfiguration().has_value());
}
