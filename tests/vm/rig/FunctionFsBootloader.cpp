/*
 * Serves a HID-class USB function from user space through functionfs. start() mounts the instance,
 * writes full- and high-speed descriptors and an empty string table to ep0, and starts a thread
 * running serve(); stop() signals that thread through an eventfd, then closes both files and
 * unmounts. Setup requests from the host go to handleSetup(), which answers the report descriptor
 * request, acknowledges SET_IDLE, passes SET_REPORT data to store() and stalls anything else.
 * Stored reports sit under reportsLock for getReports() and clearReports(), and a reboot report
 * also calls onRebootReport on the serving thread.
 */
#include "rig/FunctionFsBootloader.h"

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

#include <cerrno>
#include <cstring>
#include <endian.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <unistd.h>

namespace
{
// A vendor-defined usage page with one output report of 1088 bytes and no
// report id: what the firmware writer's SET_REPORT transfers carry.
const juce::uint8 reportDescriptor[] = {
    0x06, 0x00, 0xFF, // usage page: vendor defined
    0x09, 0x01,       // usage 1
    0xA1, 0x01,       // collection: application
    0x15, 0x00,       // logical minimum 0
    0x26, 0xFF, 0x00, // logical maximum 255
    0x75, 0x08,       // report size: 8 bits
    0x96, 0x40, 0x04, // report count: 1088
    0x09, 0x01,       // usage 1
    0x91, 0x02,       // output: data, variable, absolute
    0xC0              // end collection
};

// Class-specific descriptor types and request codes from the HID specification.
constexpr juce::uint8 hidDescriptorType = 0x21;
constexpr juce::uint8 reportDescriptorType = 0x22;
constexpr juce::uint8 hidSetReport = 0x09;
constexpr juce::uint8 hidSetIdle = 0x0A;

// Packed so its 9 bytes go out in the HID descriptor's wire layout, with no padding before the
// 16-bit fields.
struct __attribute__ ((packed)) HidDescriptor
{
    juce::uint8 bLength, bDescriptorType;
    __le16 bcdHID;
    juce::uint8 bCountryCode, bNumDescriptors, bClassDescriptorType;
    __le16 wDescriptorLength;
};

// One interface's descriptors in the order the host reads them: interface, HID, then the interrupt
// IN endpoint.
struct __attribute__ ((packed)) InterfaceDescriptors
{
    usb_interface_descriptor interface;
    HidDescriptor hid;
    usb_endpoint_descriptor_no_audio interruptIn;
};

// The block written to ep0 in one write; packed so sizeof equals the length the header gives.
struct __attribute__ ((packed)) Descriptors
{
    usb_functionfs_descs_head_v2 header;
    __le32 fullSpeedCount, highSpeedCount;
    InterfaceDescriptors fullSpeed, highSpeed;
};

// Only the interval differs between speeds; zero-initialisation leaves interface number, alternate
// setting, subclass and protocol at 0.
InterfaceDescriptors makeInterfaceDescriptors (juce::uint8 interval)
{
    InterfaceDescriptors d{};
    d.interface.bLength = USB_DT_INTERFACE_SIZE;
    d.interface.bDescriptorType = USB_DT_INTERFACE;
    d.interface.bNumEndpoints = 1;
    d.interface.bInterfaceClass = USB_CLASS_HID;
    // bcdHID 1.11, no country code, one class descriptor: the report descriptor, with its length
    // taken from the table.
    d.hid = { sizeof (HidDescriptor),
              hidDescriptorType,
              htole16 (0x0111),
              0,
              1,
              reportDescriptorType,
              htole16 (sizeof (reportDescriptor)) };
    d.interruptIn.bLength = USB_DT_ENDPOINT_SIZE;
    d.interruptIn.bDescriptorType = USB_DT_ENDPOINT;
    // Endpoint number 1, direction IN, with 64-byte packets.
    d.interruptIn.bEndpointAddress = 1 | USB_DIR_IN;
    d.interruptIn.bmAttributes = USB_ENDPOINT_XFER_INT;
    d.interruptIn.wMaxPacketSize = htole16 (64);
    d.interruptIn.bInterval = interval;
    return d;
}

void trace (const juce::String& text) { juce::Logger::outputDebugString ("bootloader: " + text); }
} // namespace

FunctionFsBootloader::FunctionFsBootloader (const juce::String& i, const juce::File& m) : instance (i), mountPoint (m)
{
}

FunctionFsBootloader::~FunctionFsBootloader() { stop(); }

// Order matters: functionfs must be mounted before ep0 exists, and descriptors then strings go to
// ep0 before the server thread starts.
bool FunctionFsBootloader::start()
{
    if (! mountPoint.isDirectory() && ! mountPoint.createDirectory())
        return false;

    // The mount source is the instance name, which ties this mount to the ffs function of that
    // name.
    if (::mount (instance.toRawUTF8(), mountPoint.getFullPathName().toRawUTF8(), "functionfs", 0, nullptr) != 0)
    {
        trace ("cannot mount functionfs '" + instance + "': " + juce::String (strerror (errno)));
        return false;
    }

    // Set straight after mounting so that stop() on any later failure unmounts.
    mounted = true;
    ep0 = ::open (mountPoint.getChildFile ("ep0").getFullPathName().toRawUTF8(), O_RDWR);

    if (ep0 < 0)
    {
        trace ("cannot open ep0: " + juce::String (strerror (errno)));
        stop();
        return false;
    }

    Descriptors descriptors{};
    descriptors.header.magic = htole32 (FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    descriptors.header.flags = htole32 (FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
    descriptors.header.length = htole32 (sizeof (descriptors));
    // Three descriptors per speed: interface, HID and endpoint.
    descriptors.fullSpeedCount = descriptors.highSpeedCount = htole32 (3);
    // At high speed the interval counts 2^(bInterval - 1) microframes, so 4 gives 8.
    descriptors.fullSpeed = makeInterfaceDescriptors (1); // every frame (1 ms)
    descriptors.highSpeed = makeInterfaceDescriptors (4); // every 8 microframes (1 ms)

    // Only the header: no languages and no strings.
    usb_functionfs_strings_head strings{};
    strings.magic = htole32 (FUNCTIONFS_STRINGS_MAGIC);
    strings.length = htole32 (sizeof (strings));

    if (::write (ep0, &descriptors, sizeof (descriptors)) != (ssize_t) sizeof (descriptors)
        || ::write (ep0, &strings, sizeof (strings)) != (ssize_t) sizeof (strings))
    {
        trace ("descriptors refused: " + juce::String (strerror (errno)));
        stop();
        return false;
    }

    // Made before the thread starts, so serve() polls it from its first pass.
    stopEvent = ::eventfd (0, EFD_CLOEXEC);
    thread = std::thread ([this] { serve(); });
    return true;
}

// Each resource is released only if held and then marked released, so repeated calls, from
// start()'s failures and then the destructor, do nothing the second time.
void FunctionFsBootloader::stop()
{
    if (thread.joinable())
    {
        const juce::uint64 one = 1;
        // Any nonzero count makes the eventfd readable, which wakes poll() in serve().
        [[maybe_unused]] const auto written = ::write (stopEvent, &one, sizeof (one));
        thread.join();
    }

    if (stopEvent >= 0)
        ::close (std::exchange (stopEvent, -1));

    if (ep0 >= 0)
        ::close (std::exchange (ep0, -1));

    if (mounted)
    {
        ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
        mounted = false;
    }
}

// poll() has no timeout; a stop signal wins over a pending ep0 event because the eventfd is tested
// first.
void FunctionFsBootloader::serve()
{
    for (;;)
    {
        pollfd fds[] = { { ep0, POLLIN, 0 }, { stopEvent, POLLIN, 0 } };

        // With EINTR no events are set, so the loop simply polls again; any other error ends the
        // thread.
        if (::poll (fds, 2, -1) < 0 && errno != EINTR)
            break;

        if ((fds[1].revents & POLLIN) != 0)
            break;

        if ((fds[0].revents & POLLIN) == 0)
            continue;

        usb_functionfs_event event;

        if (::read (ep0, &event, sizeof (event)) != (ssize_t) sizeof (event))
        {
            // EIDRM: the kernel dropped a setup request that a newer event (the
            // host's next request) overtook. Nothing is wrong: read on.
            if (errno != EIDRM && errno != EINTR && errno != EAGAIN)
                trace ("ep0 read failed: " + juce::String (strerror (errno)));

            continue;
        }

        // Only setup events are handled; other events are read and dropped.
        if (event.type == FUNCTIONFS_SETUP)
            handleSetup (&event.u.setup);
    }
}

// Each answered branch finishes the control transfer on ep0: a write for IN data, a zero-length
// read as the status stage, or a read of the OUT data.
void FunctionFsBootloader::handleSetup (const void* request)
{
    const auto& setup = *static_cast<const usb_ctrlrequest*> (request);
    const int type = setup.bRequestType;
    const int value = le16toh (setup.wValue);
    const int length = le16toh (setup.wLength);

    // The descriptor type sits in the high byte of wValue. The reply is cut to wLength, so a host
    // asking for 9 bytes gets the first 9.
    if (type == (USB_DIR_IN | USB_RECIP_INTERFACE) && setup.bRequest == USB_REQ_GET_DESCRIPTOR
        && (value >> 8) == reportDescriptorType)
    {
        const auto size = juce::jmin ((size_t) length, sizeof (reportDescriptor));
        [[maybe_unused]] const auto written = ::write (ep0, reportDescriptor, size);
        return;
    }

    // SET_IDLE carries no data; the zero-length read acknowledges it.
    if (type == (USB_DIR_OUT | USB_TYPE_CLASS | USB_RECIP_INTERFACE) && setup.bRequest == hidSetIdle)
    {
        [[maybe_unused]] const auto acknowledged = ::read (ep0, nullptr, 0);
        return;
    }

    if (type == (USB_DIR_OUT | USB_TYPE_CLASS | USB_RECIP_INTERFACE) && setup.bRequest == hidSetReport)
    {
        // A positive storeMilliseconds holds the data stage back that long, so the host's
        // SET_REPORT takes at least that long.
        if (const auto pause = storeMilliseconds.load(); pause > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (pause));

        // The buffer is exactly wLength bytes, and only a full read is stored; a short or failed
        // read is logged and dropped.
        juce::MemoryBlock report ((size_t) length);
        const auto received = ::read (ep0, report.getData(), report.getSize());

        if (received == (ssize_t) length)
            store (std::move (report));
        else
            trace ("SET_REPORT data stage: " + juce::String ((int) received) + " of " + juce::String (length)
                   + " bytes (" + juce::String (strerror (errno)) + ")");

        return;
    }

    // Anything else is stalled: in FunctionFS by moving data the wrong way.
    trace ("stalling request type 0x" + juce::String::toHexString (type) + " request 0x"
           + juce::String::toHexString ((int) setup.bRequest));

    if ((type & USB_DIR_IN) != 0)
    {
        [[maybe_unused]] const auto stalled = ::read (ep0, nullptr, 0);
    }
    else
    {
        [[maybe_unused]] const auto stalled = ::write (ep0, nullptr, 0);
    }
}

// The reboot check runs before the report is moved into the list, and the callback runs after the
// lock is released, so it may call getReports() without blocking on reportsLock.
void FunctionFsBootloader::store (juce::MemoryBlock report)
{
    const bool reboot = isRebootReport (report);

    {
        const std::lock_guard<std::mutex> lock (reportsLock);
        reports.push_back (std::move (report));
    }

    if (reboot && onRebootReport != nullptr)
        onRebootReport();
}

// Returns a copy, so the caller can look through it while the serving thread keeps adding.
std::vector<juce::MemoryBlock> FunctionFsBootloader::getReports() const
{
    const std::lock_guard<std::mutex> lock (reportsLock);
    return reports;
}

void FunctionFsBootloader::clearReports()
{
    const std::lock_guard<std::mutex> lock (reportsLock);
    reports.clear();
}

// A reboot report is exactly reportSize bytes with the first three 0xFF and every other byte 0; a
// single other byte or another length makes it an ordinary report.
bool FunctionFsBootloader::isRebootReport (const juce::MemoryBlock& report)
{
    if (report.getSize() != (size_t) reportSize)
        return false;

    for (size_t i = 0; i < report.getSize(); ++i)
        if (report[i] != (char) (i < 3 ? 0xFF : 0x00))
            return false;

    return true;
}
