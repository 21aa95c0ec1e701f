/*
 * Implements the libusb-0.1 entry points over one process-wide in-memory bus, together with the
 * static UsbBus controls that tests use to script it. Tests plug devices and queue replies. Each
 * usb_* call is recorded, each find call rebuilds the usb_busses node lists from the plugged
 * devices, and each handle points back at a device id. All state lives in the Bus returned by
 * bus() and is guarded by its mutex, which every entry point takes. usb_control_msg alone drops
 * the mutex while it sleeps out a reply's delay.
 */
#include "doubles/UsbBus.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <usb.h>

// libusb keeps this type to itself; the double's handle names the device it opened.
struct usb_dev_handle
{
    // Ids from addDevice start at 1, so 0 never names a device; deviceOf treats it as stale, and
    // every call on such a handle except usb_close answers -ENODEV.
    int deviceId = 0; // 0 once the bus has been reset under it
    // Set only by a successful claim on this handle, so usb_close clears the device's claim only
    // when this handle made it.
    bool claimed = false;
};

// The list head libusb-0.1 exports; each rescan deletes every node behind it, so pointers a caller
// kept from an earlier scan dangle.
struct usb_bus* usb_busses = nullptr;

// libusb's usb.h also declares a function named usb_device.
using UsbDeviceNode = struct usb_device;

namespace
{
// spec is fixed at plug time; state is what UsbBus::state hands back to tests.
struct PluggedDevice
{
    UsbBus::DeviceSpec spec;
    bool plugged = true; // what the next rescan sees; false once unplugged or rebooted
    // state.onBus is what the last rescan saw, while plugged is what the next one will see; rescan
    // counts each device where the two differ as a change.
    UsbBus::DeviceState state;
};

struct Bus
{
    std::mutex lock;
    int nextId = 1;
    std::map<int, PluggedDevice> devices;
    // Lets usb_open accept only node pointers from the current scan.
    std::map<const UsbDeviceNode*, int> nodes; // the nodes of the last rescan
    // Handles are owned here and stay until usb_close, even across reset(), so a caller's pointer
    // can always still be closed.
    std::vector<std::unique_ptr<usb_dev_handle>> handles;
    // Consumed front first, one per transfer to a live device.
    std::deque<UsbBus::Reply> replies;
    UsbBus::Reply defaultReply;
    std::vector<UsbBus::ControlTransfer> transfers;
    std::vector<std::string> calls;
    int rescans = 0;
    std::map<int, std::vector<int>> pluggedAtRescan; // rescan number -> devices it brings
};

Bus& bus()
{
    // A function-local static, built on first use, so there is one bus per process.
    static Bus instance;
    return instance;
}

// Ids rise from 1 and are not reused until reset(). kernelDriver is copied into state so that a
// detach clears it there without altering the spec.
int addDevice (Bus& b, const UsbBus::DeviceSpec& spec, bool plugged)
{
    const auto id = b.nextId++;
    auto& device = b.devices[id];
    device.spec = spec;
    device.plugged = plugged;
    device.state.kernelDriver = spec.kernelDriver;

    return id;
}

bool isBootloader (const UsbBus::DeviceSpec& spec)
{
    return spec.vendorId == UsbBus::bootloaderVendorId && spec.productId == UsbBus::bootloaderProductId;
}

// Copies at most size - 1 characters and always terminates, so a bus name longer than dirname is
// cut short; size must be at least 1.
void copyText (char* destination, const std::string& text, size_t size)
{
    std::strncpy (destination, text.c_str(), size - 1);
    destination[size - 1] = '\0';
}

// Call with the lock held.
void freeNodes (Bus& b)
{
    for (auto* node = usb_busses; node != nullptr;)
    {
        for (auto* device = node->devices; device != nullptr;)
        {
            // next is read before the delete, since the node's fields are gone afterwards.
            auto* next = device->next;
            delete device;
            device = next;
        }

        auto* next = node->next;
        delete node;
        node = next;
    }

    usb_busses = nullptr;
    // Clearing the map makes usb_open reject pointers into the freed scan.
    b.nodes.clear();
}

// Frees the lists of the last scan and builds new ones from what is plugged in
// now; returns how many devices came or went. Call with the lock held.
int rescan (Bus& b)
{
    freeNodes (b);

    int changes = 0;
    // std::map orders busses by directory name, so bus "001" is listed before "002" whatever the
    // plug order; within a bus, devices follow ascending id because b.devices is keyed by id.
    std::map<std::string, std::vector<int>> busses; // by directory name, devices in plug order

    for (auto& [id, device] : b.devices)
    {
        const bool present = device.plugged;
        // One unplug and one plug between scans counts as 2: one device left and one arrived.
        if (present != device.state.onBus)
            ++changes;

        device.state.onBus = present;

        if (present)
            busses[device.spec.bus].push_back (id);
    }

    usb_bus* lastBus = nullptr;

    for (const auto& [name, ids] : busses)
    {
        auto* busNode = new usb_bus{};
        copyText (busNode->dirname, name, sizeof busNode->dirname);
        busNode->prev = lastBus;
        (lastBus != nullptr ? lastBus->next : usb_busses) = busNode;
        lastBus = busNode;

        UsbDeviceNode* lastDevice = nullptr;

        for (const auto id : ids)
        {
            const auto& spec = b.devices[id].spec;
            auto* node = new UsbDeviceNode{};
            // Numbered in plug order: "001", "002", ...
            copyText (node->filename, juce::String::formatted ("%03d", id).toStdString(), sizeof node->filename);
            node->bus = busNode;
            node->descriptor.idVendor = spec.vendorId;
            node->descriptor.idProduct = spec.productId;
            node->devnum = static_cast<uint8_t> (id);
            node->prev = lastDevice;
            (lastDevice != nullptr ? lastDevice->next : busNode->devices) = node;
            lastDevice = node;
            b.nodes[node] = id;
        }
    }

    return changes;
}

// The device behind a handle, or null when the handle is unknown, stale or its device has left.
PluggedDevice* deviceOf (Bus& b, usb_dev_handle* handle)
{
    // Handle pointers are compared before any is dereferenced, so a closed handle is rejected
    // without its memory being read.
    const auto known = std::any_of (b.handles.begin(), b.handles.end(), [&] (auto& h) { return h.get() == handle; });
    if (! known || handle->deviceId == 0)
        return nullptr;

    auto found = b.devices.find (handle->deviceId);
    // A device that is unplugged or rebooted yields null at once, before any rescan drops it from
    // the lists.
    return found != b.devices.end() && found->second.plugged ? &found->second : nullptr;
}

bool isRebootReport (const std::vector<juce::uint8>& data)
{
    // Exactly recordSize bytes: three 0xFF bytes, then 1085 zeros.
    return data.size() == UsbBus::recordSize && data[0] == 0xFF && data[1] == 0xFF && data[2] == 0xFF
        && std::all_of (data.begin() + 3, data.end(), [] (auto byte) { return byte == 0; });
}

// What an accepting bootloader does with one transfer; returns the transfer's result.
int bootloaderTakes (PluggedDevice& device, const UsbBus::ControlTransfer& transfer)
{
    // Only a HID class SET_REPORT of an output report (0x21, 0x09, value 0x0200) to interface 0
    // with exactly recordSize bytes is taken; anything else stalls with -EPIPE.
    const bool outputReport = transfer.requestType == 0x21 && transfer.request == 0x09 && transfer.value == 0x0200
        && transfer.index == 0 && transfer.length == UsbBus::recordSize;
    if (! outputReport)
        return -EPIPE;

    if (isRebootReport (transfer.data))
    {
        // the controller restarts: gone from the bus, the open handle answers nothing more
        ++device.state.rebootReports;
        // deviceOf now returns null, so later transfers on the handle get -ENODEV; onBus stays
        // true until the next rescan.
        device.plugged = false;
    }
    else
    {
        device.state.records.push_back (transfer.data);
    }

    // Success reports the full length, e.g. 1088.
    return transfer.length;
}
} // namespace

//==============================================================================
void UsbBus::reset()
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);

    freeNodes (b);
    b.nextId = 1;
    b.devices.clear();
    b.replies.clear();
    // Scripted behaviour goes back to accepting every transfer at once.
    b.defaultReply = Reply::accept();
    b.transfers.clear();
    b.calls.clear();
    b.rescans = 0;
    b.pluggedAtRescan.clear();

    // Handles are kept so callers can still close them; zeroing their ids cuts them off from any
    // device plugged later.
    for (auto& handle : b.handles)
        handle->deviceId = 0;
}

int UsbBus::plug (const DeviceSpec& spec)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    return addDevice (b, spec, true);
}

int UsbBus::plugAtRescan (int rescan, const DeviceSpec& spec)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);

    // Added as not plugged, so earlier scans miss it; usb_find_devices marks it plugged at its
    // numbered call.
    const auto id = addDevice (b, spec, false);
    b.pluggedAtRescan[rescan].push_back (id);
    return id;
}

int UsbBus::plug (juce::uint16 vendorId, juce::uint16 productId, std::string bus)
{
    DeviceSpec spec;
    spec.vendorId = vendorId;
    spec.productId = productId;
    spec.bus = std::move (bus);
    return plug (spec);
}

int UsbBus::plugBootloader() { return plug (bootloaderVendorId, bootloaderProductId); }

void UsbBus::unplug (int deviceId)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);

    // An unknown id is ignored; an unplugged device stays in the map, so its state can still be
    // read.
    if (auto found = b.devices.find (deviceId); found != b.devices.end())
        found->second.plugged = false;
}

void UsbBus::setReplies (std::vector<Reply> replies)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.replies.assign (replies.begin(), replies.end());
}

void UsbBus::setDefaultReply (Reply reply)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.defaultReply = reply;
}

std::vector<UsbBus::ControlTransfer> UsbBus::transfers()
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    return b.transfers;
}

std::vector<std::string> UsbBus::calls()
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    return b.calls;
}

UsbBus::DeviceState UsbBus::state (int deviceId)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);

    auto found = b.devices.find (deviceId);
    // An unknown id gives a default DeviceState: not on the bus, no handles, no records.
    return found != b.devices.end() ? found->second.state : DeviceState{};
}

//==============================================================================
// The libusb-0.1 functions the HID layer uses.

void usb_init (void)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.calls.push_back ("usb_init");
}

int usb_find_busses (void)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.calls.push_back ("usb_find_busses");
    // Does not advance the rescan counter, so plugAtRescan counts only usb_find_devices calls.
    return rescan (b);
}

int usb_find_devices (void)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.calls.push_back ("usb_find_devices");

    // Pre-increment: the first call after reset() is rescan 1, which plugs what plugAtRescan(1,
    // ...) queued before it rebuilds the lists.
    if (auto due = b.pluggedAtRescan.find (++b.rescans); due != b.pluggedAtRescan.end())
        for (auto id : due->second)
            b.devices[id].plugged = true;

    return rescan (b);
}

struct usb_bus* usb_get_busses (void)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    // The caller walks the lists after the lock is released; they stay valid until the next
    // rescan.
    return usb_busses;
}

usb_dev_handle* usb_open (UsbDeviceNode* dev)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.calls.push_back ("usb_open");

    auto node = b.nodes.find (dev);
    if (node == b.nodes.end())
        return nullptr;

    auto& device = b.devices[node->second];
    // A device that has left since the scan is still listed but can no longer be opened.
    if (! device.spec.canOpen || ! device.plugged)
        return nullptr;

    b.handles.push_back (std::make_unique<usb_dev_handle>());
    b.handles.back()->deviceId = node->second;
    ++device.state.openHandles;
    return b.handles.back().get();
}

int usb_close (usb_dev_handle* dev)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);

    // An unknown pointer is refused with -EBADF and is never dereferenced.
    auto found = std::find_if (b.handles.begin(), b.handles.end(), [&] (auto& h) { return h.get() == dev; });
    if (found == b.handles.end())
    {
        b.calls.push_back ("usb_close (unknown handle)");
        return -EBADF;
    }

    b.calls.push_back ("usb_close");

    // A stale handle finds no device, since no device has id 0, so only the handle itself is
    // freed.
    if (auto device = b.devices.find (dev->deviceId); device != b.devices.end())
    {
        --device->second.state.openHandles;
        if (dev->claimed)
            device->second.state.interfaceClaimed = false;
    }

    b.handles.erase (found);
    return 0;
}

int usb_get_driver_np (usb_dev_handle* dev, int interface, char* name, unsigned int namelen)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.calls.push_back ("usb_get_driver_np");

    auto* device = deviceOf (b, dev);
    if (device == nullptr)
        return -ENODEV;

    // Only interface 0 can have a bound driver.
    if (interface != 0 || ! device->state.kernelDriver.has_value())
        return -ENODATA;

    // Like the kernel's answer, a name that fills the buffer arrives without its terminator.
    const auto& driver = *device->state.kernelDriver;
    // Copies the name plus its terminator, capped at namelen; "usbhid" with namelen 6 gets six
    // bytes and no '\0'.
    std::memcpy (name, driver.c_str(), std::min<size_t> (driver.size() + 1, namelen));
    return 0;
}

int usb_detach_kernel_driver_np (usb_dev_handle* dev, int interface)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.calls.push_back ("usb_detach_kernel_driver_np");

    auto* device = deviceOf (b, dev);
    if (device == nullptr)
        return -ENODEV;

    if (interface != 0 || ! device->state.kernelDriver.has_value())
        return -ENODATA;

    if (! device->spec.canDetach)
        return -EPERM;

    // After this, claims can succeed and usb_get_driver_np answers -ENODATA.
    device->state.kernelDriver.reset();
    return 0;
}

int usb_claim_interface (usb_dev_handle* dev, int interface)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.calls.push_back ("usb_claim_interface");

    auto* device = deviceOf (b, dev);
    if (device == nullptr)
        return -ENODEV;

    if (interface != 0)
        return -EINVAL;

    // Busy while a driver is still bound, while any handle holds the claim, or when the spec
    // forbids claiming.
    if (device->state.kernelDriver.has_value() || device->state.interfaceClaimed || ! device->spec.canClaim)
        return -EBUSY;

    dev->claimed = true;
    device->state.interfaceClaimed = true;
    return 0;
}

int usb_release_interface (usb_dev_handle* dev, int interface)
{
    auto& b = bus();
    std::lock_guard<std::mutex> guard (b.lock);
    b.calls.push_back ("usb_release_interface");

    auto* device = deviceOf (b, dev);
    if (device == nullptr)
        return -ENODEV;

    // Only the handle that made the claim can release it.
    if (interface != 0 || ! dev->claimed)
        return -EINVAL;

    dev->claimed = false;
    device->state.interfaceClaimed = false;
    return 0;
}

int usb_control_msg (
    usb_dev_handle* dev, int requesttype, int request, int value, int index, char* bytes, int size, int timeout)
{
    auto& b = bus();
    std::unique_lock<std::mutex> guard (b.lock);
    b.calls.push_back ("usb_control_msg");

    UsbBus::ControlTransfer transfer;
    transfer.requestType = requesttype;
    transfer.request = request;
    transfer.value = value;
    transfer.index = index;
    transfer.length = size;
    transfer.timeout = timeout;
    transfer.startedAt = juce::Time::getMillisecondCounter();

    // The data stage is recorded even when the device has gone.
    if (bytes != nullptr && size > 0)
        transfer.data.assign (bytes, bytes + size);

    auto* device = deviceOf (b, dev);
    auto reply = UsbBus::Reply::accept();

    // Replies are taken only for a live device, so transfers on a gone device leave the script
    // untouched.
    if (device != nullptr)
    {
        if (! b.replies.empty())
        {
            reply = b.replies.front();
            b.replies.pop_front();
        }
        else
        {
            reply = b.defaultReply;
        }
    }

    // A time-out of 0 is "no time-out" to libusb: a device that never answers
    // would hang the caller; the double returns at once, the recorded 0 tells.
    const bool timesOut =
        timeout > 0 && (reply.kind == UsbBus::Reply::Kind::noAnswer || reply.delayMilliseconds >= timeout);
    // With a time-out of 1000, an accept delayed by 1500 sleeps 1000 and then times out, while a
    // delay of 200 sleeps 200 and succeeds; noAnswer with a time-out of 0 sleeps 0 and returns
    // -ETIMEDOUT.
    const int duration =
        timesOut ? timeout : (reply.kind == UsbBus::Reply::Kind::noAnswer ? 0 : reply.delayMilliseconds);

    if (duration > 0)
    {
        // The lock is dropped during the sleep so that other threads can unplug, reset or close
        // meanwhile; the device is then looked up again because it may have left.
        guard.unlock();
        std::this_thread::sleep_for (std::chrono::milliseconds (duration));
        guard.lock();
        device = deviceOf (b, dev);
    }

    // A gone device outranks the scripted reply; the bootloader inspects only transfers whose
    // reply accepts them.
    if (device == nullptr)
        transfer.result = -ENODEV;
    else if (timesOut || reply.kind == UsbBus::Reply::Kind::noAnswer)
        transfer.result = -ETIMEDOUT;
    else if (reply.kind == UsbBus::Reply::Kind::refuse)
        transfer.result = -EPIPE;
    else if (isBootloader (device->spec))
        transfer.result = bootloaderTakes (*device, transfer);
    else
        transfer.result = size;

    // Recorded after the result is known, so tests can see failed transfers as well.
    b.transfers.push_back (transfer);
    return transfer.result;
}
