/*
 * Builds a USB gadget as a tree of folders, attribute files and symlinks under the kernel's
 * configfs, and takes it down in the reverse order. create() makes the gadget folder, writes its
 * identity and strings and makes one configuration; addFunction() then makes a function folder,
 * writes its attributes and links it into that configuration, recording its name in functions so
 * the destructor can unlink and remove it. plug() binds the gadget by writing a controller's name
 * into its UDC attribute, unplug() writes an empty value, and isPlugged() reads UDC back. All
 * attribute access goes through readAttribute() and writeAttribute().
 */
#include "rig/ConfigFsGadget.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Each gadget is one child folder of this root, named by create().
const juce::File gadgetRoot ("/sys/kernel/config/usb_gadget");
// Each entry here names one USB device controller; plug() binds to the first entry that
// findChildFiles returns.
const juce::File deviceControllers ("/sys/class/udc");

// Creates one folder only, not its parents; an existing folder counts as failure (mkdir sets
// EEXIST), which is how create() notices a gadget name that is taken.
bool makeFolder (const juce::File& folder)
{
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0755) == 0)
        return true;

    juce::Logger::outputDebugString ("gadget: cannot create " + folder.getFullPathName() + ": "
                                     + juce::String (strerror (errno)));
    return false;
}

// Skips folders that do not exist, so teardown may be run over parts that were never built;
// rmdir's result is ignored, and a folder that still holds entries stays.
void removeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        ::rmdir (folder.getFullPathName().toRawUTF8());
}

// Formats a 16-bit id as four hex digits: 0x1234 gives "0x1234", 0x47 gives "0x0047".
juce::String hex4 (int value) { return "0x" + juce::String::toHexString (value).paddedLeft ('0', 4); }
} // namespace

// Reads in 256-byte chunks until read returns 0 or an error, then trims the trailing newline and
// spaces. An attribute that cannot be opened reads as an empty string, which isPlugged() treats as
// unplugged.
juce::String ConfigFsGadget::readAttribute (const juce::File& attribute)
{
    const int fd = ::open (attribute.getFullPathName().toRawUTF8(), O_RDONLY);

    if (fd < 0)
        return {};

    juce::MemoryOutputStream text;
    char buffer[256];

    for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
        text.write (buffer, (size_t) n);

    ::close (fd);
    return text.toUTF8().trim();
}

bool ConfigFsGadget::writeAttribute (const juce::File& attribute, const juce::String& value)
{
    const int fd = ::open (attribute.getFullPathName().toRawUTF8(), O_WRONLY);

    if (fd < 0)
    {
        juce::Logger::outputDebugString ("gadget: cannot open " + attribute.getFullPathName() + ": "
                                         + juce::String (strerror (errno)));
        return false;
    }

    // Each value goes out with a trailing newline; an empty value therefore writes just "\n",
    // which is how unplug() clears UDC.
    const auto text = value + "\n";
    const auto size = text.getNumBytesAsUTF8();
    const auto written = ::write (fd, text.toRawUTF8(), size);
    // Saved before close() can overwrite errno, so the logged reason is the write's own.
    const int error = errno;
    ::close (fd);

    // A short write counts as failure, as does a negative return.
    if (written == (ssize_t) size)
        return true;

    juce::Logger::outputDebugString ("gadget: cannot write '" + value + "' to " + attribute.getFullPathName() + ": "
                                     + juce::String (strerror (error)));
    return false;
}

std::unique_ptr<ConfigFsGadget> ConfigFsGadget::create (const juce::String& name, const Identity& identity)
{
    const auto folder = gadgetRoot.getChildFile (name);

    if (! makeFolder (folder))
        return {};

    // From here on the destructor takes down whatever was built.
    std::unique_ptr<ConfigFsGadget> gadget (new ConfigFsGadget (folder));
    // The string table for language id 0x409; it must exist before manufacturer, product and
    // serial number can be written into it.
    const auto strings = folder.getChildFile ("strings/0x409");

    // The && chain stops at the first step that fails, so no attribute is written into a folder
    // that was not made. bcdUSB, bcdDevice and MaxPower are the same for every gadget.
    const bool built = writeAttribute (folder.getChildFile ("idVendor"), hex4 (identity.vendorId))
        && writeAttribute (folder.getChildFile ("idProduct"), hex4 (identity.productId))
        && writeAttribute (folder.getChildFile ("bcdUSB"), "0x0200")
        && writeAttribute (folder.getChildFile ("bcdDevice"), "0x0100") && makeFolder (strings)
        && writeAttribute (strings.getChildFile ("manufacturer"), identity.manufacturer)
        && writeAttribute (strings.getChildFile ("product"), identity.product)
        && writeAttribute (strings.getChildFile ("serialnumber"), identity.serialNumber)
        && makeFolder (gadget->getConfiguration())
        && writeAttribute (gadget->getConfiguration().getChildFile ("MaxPower"), "100");

    if (! built)
        return {};

    return gadget;
}

ConfigFsGadget::ConfigFsGadget (const juce::File& f) : folder (f) {}

// Teardown runs in reverse of building: off the bus first, then each function's link out of the
// configuration before the function's folder, then the configuration, strings and gadget folders,
// since rmdir fails on a folder that still holds entries.
ConfigFsGadget::~ConfigFsGadget()
{
    unplug();

    for (const auto& function : functions)
    {
        ::unlink (getConfiguration().getChildFile (function).getFullPathName().toRawUTF8());
        removeFolder (folder.getChildFile ("functions").getChildFile (function));
    }

    removeFolder (getConfiguration());
    removeFolder (folder.getChildFile ("strings/0x409"));
    removeFolder (folder);
}

// Folder names take the form type.instance, as built by the two callers, e.g. "midi." plus the
// card id. The name is recorded as soon as its folder exists, before any attribute is written, so
// the destructor removes it even when a later step fails. The symlink into the configuration is
// the last step.
bool ConfigFsGadget::addFunction (const juce::String& functionName, const juce::StringPairArray& attributes)
{
    const auto function = folder.getChildFile ("functions").getChildFile (functionName);

    if (! makeFolder (function))
        return false;

    functions.add (functionName);

    // The first attribute that cannot be written stops here, with no link made.
    for (const auto& key : attributes.getAllKeys())
        if (! writeAttribute (function.getChildFile (key), attributes[key]))
            return false;

    const auto link = getConfiguration().getChildFile (functionName);

    if (::symlink (function.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) != 0)
    {
        juce::Logger::outputDebugString ("gadget: cannot link " + functionName + ": "
                                         + juce::String (strerror (errno)));
        return false;
    }

    return true;
}

// in_ports, out_ports and id are the midi function's attributes; the instance name reuses cardId,
// so a second call with the same id fails at makeFolder.
bool ConfigFsGadget::addMidiFunction (int inPorts, int outPorts, const juce::String& cardId)
{
    juce::StringPairArray attributes;
    attributes.set ("in_ports", juce::String (inPorts));
    attributes.set ("out_ports", juce::String (outPorts));
    attributes.set ("id", cardId);
    return addFunction ("midi." + cardId, attributes);
}

// No attributes: the descriptors come later, written by whoever mounts the functionfs instance of
// this name.
bool ConfigFsGadget::addFunctionFsFunction (const juce::String& instance)
{
    return addFunction ("ffs." + instance, {});
}

bool ConfigFsGadget::plug()
{
    // Files and folders are both searched, so an entry counts whichever kind it appears as.
    const auto controllers =
        deviceControllers.findChildFiles (juce::File::findDirectories | juce::File::findFiles, false);

    if (controllers.isEmpty())
    {
        juce::Logger::outputDebugString ("gadget: no USB device controller (is dummy_hcd loaded?)");
        return false;
    }

    return writeAttribute (folder.getChildFile ("UDC"), controllers.getFirst().getFileName());
}

// When nothing is bound this returns true without touching UDC, so the destructor can call it on a
// gadget that was never plugged.
bool ConfigFsGadget::unplug() { return ! isPlugged() || writeAttribute (folder.getChildFile ("UDC"), {}); }

// Plugged means UDC holds a controller name; an unreadable UDC counts as unplugged.
bool ConfigFsGadget::isPlugged() const { return readAttribute (folder.getChildFile ("UDC")).isNotEmpty(); }
