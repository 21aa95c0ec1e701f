/*
 * Wraps the C function layer in framework types. Descriptions are copied out of enumeration nodes,
 * an iterator owns one enumeration list, a handle turns the layer's return values into
 * juce::Result, and a timer-driven scanner rebuilds the device list. The process-wide connection
 * lives in function-local statics inside changeConnection and connectionStatus. connect,
 * disconnect and getConnectedDevice all go through changeConnection, which also sets the flag that
 * isConnected reads.
 */
namespace
{
// A null C string becomes the empty string instead of reaching the String constructor.
const juce::String fromNarrow (const char* text) { return text != nullptr ? juce::String (text) : juce::String(); }
const juce::String fromWide (const wchar_t* text) { return text != nullptr ? juce::String (text) : juce::String(); }

void trace (const juce::String& text) { juce::Logger::outputDebugString ("    " + text); }

// Messages pass through juce::translate, so a loaded translation can replace them.
juce::Result failure (const char* text) { return juce::Result::fail (juce::translate (text)); }

// The function layer keeps no message text, so this is the framework's "Unknown Error".
juce::Result functionLayerError (hid::Device device) { return juce::Result::fail (fromWide (hid_error (device))); }

juce::Result noDevice() { return failure ("no device connected"); }

// A template, so every pairing of DeviceInfo and MutableDeviceInfo compares through the same ten
// getters, which both types name alike.
template <typename A, typename B>
bool sameFields (const A& a, const B& b)
{
    return a.getPath() == b.getPath() && a.getVendorId() == b.getVendorId() && a.getProductId() == b.getProductId()
        && a.getSerialNumber() == b.getSerialNumber() && a.getReleaseNumber() == b.getReleaseNumber()
        && a.getManufacturerString() == b.getManufacturerString() && a.getProductString() == b.getProductString()
        && a.getUsagePage() == b.getUsagePage() && a.getUsage() == b.getUsage()
        && a.getInterfaceNumber() == b.getInterfaceNumber();
}

// The result of an operation that passes a byte count: 0 fails with `noBytesText`
// (and so does 1 when `oneIsFailure`), -1 is the function layer's error, the rest succeeds.
juce::Result countResult (hid::Device device, int n, size_t* count, const char* noBytesText, bool oneIsFailure = false)
{
    // The count is stored before any check, failures included, so -1 reaches the caller converted
    // to the largest size_t value.
    if (count != nullptr)
        *count = static_cast<size_t> (n);

    // Example: hid_write returns 1 on success, and write passes oneIsFailure as false, so 1
    // succeeds. getFeatureReport passes true, so a result of 1 fails there.
    if (n == 0 || (n == 1 && oneIsFailure))
        return failure (noBytesText);

    if (n == -1)
        return functionLayerError (device);

    return juce::Result::ok();
}

// Only -1 counts as failure. Every other value succeeds, including the 1 that the layer's string
// getters return.
juce::Result stringResult (hid::Device device, int n)
{
    return n == -1 ? functionLayerError (device) : juce::Result::ok();
}

// All strings empty and all numbers 0. changeConnection treats a description equal to this one as
// naming no device.
const hid::DeviceInfo emptyDescription() { return hid::DeviceInfo(); }
} // namespace

//==============================================================================
hid::DeviceInfo::DeviceInfo()
    : vendorId (0), productId (0), releaseNumber (0), usagePage (0), usage (0), interfaceNumber (0)
{
}

// Null strings in the node become empty strings. Every field is copied, so the description stays
// usable after the list is freed.
hid::DeviceInfo::DeviceInfo (const hid_device_info& node)
    : path (fromNarrow (node.path))
    , vendorId (node.vendor_id)
    , productId (node.product_id)
    , serialNumber (fromWide (node.serial_number))
    , releaseNumber (node.release_number)
    , manufacturerString (fromWide (node.manufacturer_string))
    , productString (fromWide (node.product_string))
    , usagePage (node.usage_page)
    , usage (node.usage)
    , interfaceNumber (node.interface_number)
{
}

// Turns a stored MutableDeviceInfo back into the const-field form that connect and the iterator
// hand out.
hid::DeviceInfo::DeviceInfo (const MutableDeviceInfo& other)
    : path (other.getPath())
    , vendorId (other.getVendorId())
    , productId (other.getProductId())
    , serialNumber (other.getSerialNumber())
    , releaseNumber (other.getReleaseNumber())
    , manufacturerString (other.getManufacturerString())
    , productString (other.getProductString())
    , usagePage (other.getUsagePage())
    , usage (other.getUsage())
    , interfaceNumber (other.getInterfaceNumber())
{
}

// With both strings empty the name is a single blank.
const juce::String hid::DeviceInfo::getName() const { return manufacturerString + " " + productString; }
// Goes through hid::connect, so it replaces the process-wide connection.
const hid::DeviceIO hid::DeviceInfo::connect() const { return hid::connect (*this); }
void hid::DeviceInfo::disconnect() const { hid::disconnect(); }
bool hid::DeviceInfo::operator== (const DeviceInfo& other) const { return sameFields (*this, other); }
bool hid::DeviceInfo::operator== (const MutableDeviceInfo& other) const { return sameFields (*this, other); }
// Compares descriptions only; the handle's device pointer plays no part.
bool hid::DeviceInfo::operator== (const DeviceIO& other) const { return sameFields (*this, other.getInfo()); }

//==============================================================================
hid::MutableDeviceInfo::MutableDeviceInfo() = default;

// Converts through DeviceInfo, so the handling of null strings lives in one constructor.
hid::MutableDeviceInfo::MutableDeviceInfo (const hid_device_info& node) : MutableDeviceInfo (DeviceInfo (node)) {}

hid::MutableDeviceInfo::MutableDeviceInfo (const DeviceInfo& other)
    : path (other.getPath())
    , vendorId (other.getVendorId())
    , productId (other.getProductId())
    , serialNumber (other.getSerialNumber())
    , releaseNumber (other.getReleaseNumber())
    , manufacturerString (other.getManufacturerString())
    , productString (other.getProductString())
    , usagePage (other.getUsagePage())
    , usage (other.getUsage())
    , interfaceNumber (other.getInterfaceNumber())
{
}

const juce::String hid::MutableDeviceInfo::getName() const { return manufacturerString + " " + productString; }
// Converts to DeviceInfo first because hid::connect takes the const form.
hid::DeviceIO hid::MutableDeviceInfo::connect() const { return hid::connect (DeviceInfo (*this)); }
void hid::MutableDeviceInfo::disconnect() const { hid::disconnect(); }
bool hid::MutableDeviceInfo::operator== (const DeviceInfo& other) const { return sameFields (*this, other); }
bool hid::MutableDeviceInfo::operator== (const MutableDeviceInfo& other) const { return sameFields (*this, other); }
bool hid::MutableDeviceInfo::operator== (const DeviceIO& other) const { return sameFields (*this, other.getInfo()); }

//==============================================================================
hid::DeviceIterator::DeviceIterator (juce::uint16 vid, juce::uint16 pid)
    : current (hid_enumerate (vid, pid)), DeleteThis (current)
{
}

// current is declared first and initialised first, so DeleteThis holds the list head. Freeing from
// that head releases the whole list even after getNext has moved past it; an empty enumeration
// frees nothing.
hid::DeviceIterator::~DeviceIterator() { hid_free_enumeration (DeleteThis); }

bool hid::DeviceIterator::hasNext() const { return current != nullptr; }

hid::DeviceInfo hid::DeviceIterator::getNext()
{
    // Misuse stops here in debug builds; release builds get the empty description.
    jassert (current != nullptr);

    if (current == nullptr)
        return {};

    // The node is copied before current advances, so the returned description does not depend on
    // the list.
    const DeviceInfo info (*current);
    current = current->next;
    return info;
}

//==============================================================================
hid::DeviceIO::DeviceIO (Device deviceToUse, const DeviceInfo& deviceInfo) : device (deviceToUse), info (deviceInfo) {}

// Fails if this handle already has a device or any connection is recorded for the process.
// Otherwise it replaces *this with the result of hid::connect, so on success it holds the shared
// device and the description that was opened.
juce::Result hid::DeviceIO::connect()
{
    if (device != nullptr || hid::isConnected())
        return failure ("Already connected to device");

    *this = hid::connect (getInfo());

    return device != nullptr ? juce::Result::ok() : failure ("failed to connect to device");
}

// Closes through the layer only when this handle has a device. The warning is traced when either
// this handle or the process has no connection. Copies made earlier still hold the pointer.
void hid::DeviceIO::disconnect()
{
    if (device == nullptr || ! hid::isConnected())
        trace ("Warning: disconnecting device when none are connected.");

    if (device != nullptr)
        hid_close (device);

    device = nullptr;
}

juce::Result hid::DeviceIO::write (const juce::uint8* data, size_t length, size_t* bytesWritten)
{
    if (device == nullptr)
        return noDevice();

    // The layer returns 1 on success, and countResult stores that 1 in bytesWritten and reports
    // success.
    return countResult (device, hid_write (device, data, length), bytesWritten, "no bytes written");
}

juce::Result hid::DeviceIO::read (juce::uint8* data, size_t length, size_t* bytesRead)
{
    if (device == nullptr)
        return noDevice();

    return countResult (device, hid_read (device, data, length), bytesRead, "no bytes read");
}

juce::Result hid::DeviceIO::readTimeout (juce::uint8* data, size_t length, int milliseconds, size_t* bytesRead)
{
    if (device == nullptr)
        return noDevice();

    return countResult (device, hid_read_timeout (device, data, length, milliseconds), bytesRead, "no bytes read");
}

juce::Result hid::DeviceIO::sendFeatureReport (const juce::uint8* data, size_t length, size_t* bytesWritten)
{
    if (device == nullptr)
        return noDevice();

    return countResult (device, hid_send_feature_report (device, data, length), bytesWritten, "no bytes written");
}

juce::Result hid::DeviceIO::getFeatureReport (juce::uint8* data, size_t length, size_t* bytesRead)
{
    if (device == nullptr)
        return noDevice();

    return countResult (device, hid_get_feature_report (device, data, length), bytesRead, "no bytes read", true);
}

juce::Result hid::DeviceIO::getManufacturerString (wchar_t* string, size_t maxLength)
{
    if (device == nullptr)
        return noDevice();

    return stringResult (device, hid_get_manufacturer_string (device, string, maxLength));
}

juce::Result hid::DeviceIO::getProductString (wchar_t* string, size_t maxLength)
{
    if (device == nullptr)
        return noDevice();

    return stringResult (device, hid_get_product_string (device, string, maxLength));
}

juce::Result hid::DeviceIO::getSerialNumberString (wchar_t* string, size_t maxLength)
{
    if (device == nullptr)
        return noDevice();

    return stringResult (device, hid_get_serial_number_string (device, string, maxLength));
}

juce::Result hid::DeviceIO::getIndexedString (int index, wchar_t* string, size_t maxLength)
{
    if (device == nullptr)
        return noDevice();

    // Only -1 fails here. The layer's indexed-string call returns 0, which succeeds.
    if (hid_get_indexed_string (device, index, string, maxLength) == -1)
        return failure ("hid_get_indexed_string not implemented on macOS");

    return juce::Result::ok();
}

juce::Result hid::DeviceIO::setNonblocking (bool shouldBeNonblocking)
{
    if (device == nullptr)
        return noDevice();

    // hid_set_nonblocking returns 0 or -1, so stringResult's -1 test fits it too.
    return stringResult (device, hid_set_nonblocking (device, shouldBeNonblocking ? 1 : 0));
}

// Returns a fresh const copy built from the stored mutable form.
const hid::DeviceInfo hid::DeviceIO::getInfo() const { return DeviceInfo (info); }

bool hid::DeviceIO::operator== (const DeviceIO& other) const
{
    // Two handles are equal only when they share the device pointer and describe the same device.
    // Two handles without a device compare by description alone.
    return device == other.device && sameFields (info, other.info);
}

bool hid::DeviceIO::operator== (const DeviceInfo& other) const { return sameFields (getInfo(), other); }
bool hid::DeviceIO::operator== (const MutableDeviceInfo& other) const { return sameFields (getInfo(), other); }

//==============================================================================
hid::DeviceScanner::DeviceScanner() : DeviceScanner (nullptr, 500) {}

// The timer starts at once, so the first scan runs one interval after construction; until then
// getCurrentDevices is empty. The default constructor uses 500 ms and no listener.
hid::DeviceScanner::DeviceScanner (juce::ChangeListener* listener, int intervalInMilliseconds)
{
    if (listener != nullptr)
        addChangeListener (listener);

    startTimer (intervalInMilliseconds);
}

hid::DeviceScanner::~DeviceScanner()
{
    removeAllChangeListeners();
    stopTimer();
}

const juce::Array<hid::DeviceInfo>& hid::DeviceScanner::getCurrentDevices() const { return devices; }

// Only the number of devices is compared: one device swapped for another
// between two scans goes unnoticed.
void hid::DeviceScanner::scanNow()
{
    // Each scan walks a fresh enumeration of the whole bus.
    auto found = hid::getAllDevicesAvailable();

    if (found.size() != devices.size())
    {
        // swapWith moves the new list in without copying each description. found then holds the
        // old list and is destroyed at the end of the scope.
        devices.swapWith (found);
        sendChangeMessage();
    }
}

void hid::DeviceScanner::timerCallback() { scanNow(); }

//==============================================================================
juce::Result hid::init() { return hid_init() == -1 ? failure ("could not initialize hidapi") : juce::Result::ok(); }

// The layer's hid_init and hid_exit return only 0 or 1, never -1, so both wrappers return ok.
juce::Result hid::exit() { return hid_exit() == -1 ? failure ("could not exit hidapi") : juce::Result::ok(); }

// The temporary iterator frees its enumeration at the end of the expression.
bool hid::isDeviceAvailable (juce::uint16 vid, juce::uint16 pid) { return DeviceIterator (vid, pid).hasNext(); }

// The device can leave the bus between the caller's check and this call; the
// empty description it then gets connects to nothing.
hid::DeviceInfo hid::getDeviceInfo (juce::uint16 vid, juce::uint16 pid)
{
    DeviceIterator devices (vid, pid);
    jassert (devices.hasNext());

    return devices.hasNext() ? devices.getNext() : emptyDescription();
}

juce::Array<hid::DeviceInfo> hid::getAllDevicesAvailable()
{
    juce::Array<DeviceInfo> result;

    // Ids 0 and 0 match every device, so the array covers the whole bus.
    for (DeviceIterator devices (0, 0); devices.hasNext();)
        result.add (devices.getNext());

    return result;
}

void hid::printAllDevices()
{
    for (const auto& device : getAllDevicesAvailable())
    {
        // The strings are converted to UTF-8 for printf, and the uint16 values are promoted to int
        // for %04x.
        std::printf ("0x%04x:0x%04x %s %s 0x%04x:0x%04x\n%s\n\n",
                     device.getVendorId(),
                     device.getProductId(),
                     device.getManufacturerString().toRawUTF8(),
                     device.getProductString().toRawUTF8(),
                     device.getUsagePage(),
                     device.getUsage(),
                     device.getPath().toRawUTF8());
    }

    std::fflush (stdout);
}

// Reads the flag without changing it.
bool hid::isConnected() { return connectionStatus (false, false); }

hid::DeviceIO hid::getConnectedDevice()
{
    jassert (isConnected());
    // get makes changeConnection return the stored device and description without touching the
    // connection. Without a connection, the handle it returns has no device.
    return changeConnection (false, emptyDescription(), true);
}

const hid::DeviceInfo hid::getConnectedDeviceInfo()
{
    jassert (isConnected());
    return getConnectedDevice().getInfo();
}

// Replaces any earlier connection: changeConnection clears the flag first, and hid_open_path
// closes the earlier handle before opening.
hid::DeviceIO hid::connect (const DeviceInfo& device) { return changeConnection (true, device, false); }

void hid::disconnect() { changeConnection (false, emptyDescription(), false); }

juce::uint32 hid::reportID()
{
    // A function-local static, so the count persists across calls starting at 0. After 2^32 calls
    // it wraps back to 0.
    static juce::uint32 idCounter = 0;
    return idCounter++;
}

bool hid::connectionStatus (bool shouldSet, bool shouldBeConnected)
{
    // The shared connection flag. Only changeConnection writes it.
    static bool isConnected = false;

    if (shouldSet)
        isConnected = shouldBeConnected;

    return isConnected;
}

hid::DeviceIO hid::changeConnection (bool shouldConnect, const DeviceInfo& deviceInfo, bool get)
{
    // The process-wide device and its description. After a disconnect or a failed connect,
    // connectedDeviceInfo still holds the last description that was stored.
    static Device connectedDevice = nullptr;
    static MutableDeviceInfo connectedDeviceInfo;

    // Returns before the flag is cleared, so reading leaves the connection as it is.
    if (get)
        return DeviceIO (connectedDevice, DeviceInfo (connectedDeviceInfo));

    // The flag is cleared on every connect and disconnect, and set again only after a successful
    // open.
    connectionStatus (true, false);

    if (shouldConnect)
    {
        // The empty description names no device: nothing is opened for it, and
        // the earlier handle is closed as any new open would.
        if (deviceInfo == emptyDescription())
        {
            if (connectedDevice != nullptr)
                hid_close (connectedDevice);

            connectedDevice = nullptr;
        }
        else
        {
            // hid_open_path closes the earlier handle itself, so connectedDevice is overwritten
            // here without a separate close.
            connectedDevice = hid_open_path (deviceInfo.getPath().toRawUTF8());
        }

        if (connectedDevice != nullptr)
        {
            // The description is stored only on success, so a failed connect leaves a null device
            // next to the previous description.
            connectedDeviceInfo = MutableDeviceInfo (deviceInfo);
            trace ("HID Device Connected: " + deviceInfo.getName());
            connectionStatus (true, true);
        }
        else
        {
            trace ("HID Device Failed To Connect: " + deviceInfo.getName());
        }
    }
    else if (connectedDevice != nullptr)
    {
        hid_close (connectedDevice);
        connectedDevice = nullptr;
        trace ("HID Device Disconnected: " + connectedDeviceInfo.getName());
    }
    else
    {
        trace ("Could not disconnect HID Device - none connected.");
    }

    // Returns the current state in every case: after a disconnect or a failed connect, the handle
    // has no device.
    return DeviceIO (connectedDevice, DeviceInfo (connectedDeviceInfo));
}
