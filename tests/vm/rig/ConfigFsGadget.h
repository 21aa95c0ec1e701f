#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// One USB device on the guest's dummy host controller, described in the kernel's
// gadget configfs: its identity, one configuration and the functions linked into
// it. It is on the bus from plug() until unplug() or its destruction; only one
// gadget can be plugged at a time, as the dummy controller has one port.
class ConfigFsGadget
{
public:
    struct Identity
    {
        int vendorId = 0;
        int productId = 0;
        juce::String manufacturer;
        juce::String product;
        juce::String serialNumber;
    };

    // Builds the gadget's folders under the mounted configfs; empty when the
    // kernel refuses (configfs not mounted, libcomposite not loaded, name taken).
    static std::unique_ptr<ConfigFsGadget> create (const juce::String& name, const Identity& identity);

    ~ConfigFsGadget();

    // The USB MIDI class function: `inPorts` ports that the host writes to and
    // `outPorts` ports that it reads from. Its raw MIDI card on the gadget side
    // gets the ALSA card id `cardId`.
    bool addMidiFunction (int inPorts, int outPorts, const juce::String& cardId);

    // A function served from user space: mount the functionfs file system named
    // `instance` and write its descriptors before plugging the gadget.
    bool addFunctionFsFunction (const juce::String& instance);

    bool plug();
    bool unplug();
    bool isPlugged() const;

    // Reads and writes one configfs or sysfs attribute in place (no temporary
    // file, no rename, no trust in the size that the file reports).
    static juce::String readAttribute (const juce::File& attribute);
    static bool writeAttribute (const juce::File& attribute, const juce::String& value);

private:
    explicit ConfigFsGadget (const juce::File& folder);

    bool addFunction (const juce::String& functionName, const juce::StringPairArray& attributes);
    juce::File getConfiguration() const { return folder.getChildFile ("configs/c.1"); }

    juce::File folder;
    juce::StringArray functions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfigFsGadget)
};
