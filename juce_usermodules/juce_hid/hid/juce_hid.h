#pragma once

// The class layer of the USB HID layer: descriptions of USB devices, a walk over
// one enumeration, a handle on the open device whose operations return results,
// and the one open connection of the process. Never instantiated; it serves as a
// namespace of static operations and nested types.
struct hid
{
    class DeviceInfo;
    class MutableDeviceInfo;
    class DeviceIterator;
    class DeviceIO;
    class DeviceScanner;

    // The function layer's device record.
    typedef hid_device* Device;

    // The immutable description of one USB device.
    class DeviceInfo
    {
    public:
        DeviceInfo();
        explicit DeviceInfo (const hid_device_info& node);
        DeviceInfo (const DeviceInfo&) = default;
        DeviceInfo (const MutableDeviceInfo& other);

        const juce::String& getPath() const { return path; }
        juce::uint16 getVendorId() const { return vendorId; }
        juce::uint16 getProductId() const { return productId; }
        const juce::String& getSerialNumber() const { return serialNumber; }
        juce::uint16 getReleaseNumber() const { return releaseNumber; }
        const juce::String& getManufacturerString() const { return manufacturerString; }
        const juce::String& getProductString() const { return productString; }
        juce::uint16 getUsagePage() const { return usagePage; }
        juce::uint16 getUsage() const { return usage; }
        int getInterfaceNumber() const { return interfaceNumber; }

        // The manufacturer and product strings with a blank between them.
        const juce::String getName() const;

        const DeviceIO connect() const;
        void disconnect() const;

        bool operator== (const DeviceInfo& other) const;
        bool operator== (const MutableDeviceInfo& other) const;
        bool operator== (const DeviceIO& other) const;

    private:
        const juce::String path;
        const juce::uint16 vendorId;
        const juce::uint16 productId;
        const juce::String serialNumber;
        const juce::uint16 releaseNumber;
        const juce::String manufacturerString;
        const juce::String productString;
        const juce::uint16 usagePage;
        const juce::uint16 usage;
        const int interfaceNumber;

        JUCE_LEAK_DETECTOR (DeviceInfo)
    };

    // The assignable twin of DeviceInfo.
    class MutableDeviceInfo
    {
    public:
        MutableDeviceInfo();
        explicit MutableDeviceInfo (const hid_device_info& node);
        MutableDeviceInfo (const DeviceInfo& other);
        MutableDeviceInfo (const MutableDeviceInfo&) = default;
        MutableDeviceInfo& operator= (const MutableDeviceInfo&) = default;

        const juce::String& getPath() const { return path; }
        juce::uint16 getVendorId() const { return vendorId; }
        juce::uint16 getProductId() const { return productId; }
        const juce::String& getSerialNumber() const { return serialNumber; }
        juce::uint16 getReleaseNumber() const { return releaseNumber; }
        const juce::String& getManufacturerString() const { return manufacturerString; }
        const juce::String& getProductString() const { return productString; }
        juce::uint16 getUsagePage() const { return usagePage; }
        juce::uint16 getUsage() const { return usage; }
        int getInterfaceNumber() const { return interfaceNumber; }

        const juce::String getName() const;

        DeviceIO connect() const;
        void disconnect() const;

        bool operator== (const DeviceInfo& other) const;
        bool operator== (const MutableDeviceInfo& other) const;
        bool operator== (const DeviceIO& other) const;

    private:
        juce::String path;
        juce::uint16 vendorId = 0;
        juce::uint16 productId = 0;
        juce::String serialNumber;
        juce::uint16 releaseNumber = 0;
        juce::String manufacturerString;
        juce::String productString;
        juce::uint16 usagePage = 0;
        juce::uint16 usage = 0;
        int interfaceNumber = 0;

        JUCE_LEAK_DETECTOR (MutableDeviceInfo)
    };

    // Walks one enumeration of the devices with the given ids (0 matches any).
    class DeviceIterator
    {
    public:
        DeviceIterator (juce::uint16 vid, juce::uint16 pid);
        ~DeviceIterator();

        bool hasNext() const;
        // Requires hasNext(); gives the empty description otherwise.
        DeviceInfo getNext();

    private:
        hid_device_info* current = nullptr;
        hid_device_info* DeleteThis = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceIterator)
    };

    // A handle on an open device. Copies share the device; destroying a handle
    // never closes it. Every operation on a handle without a device fails.
    class DeviceIO
    {
    public:
        DeviceIO (Device deviceToUse, const DeviceInfo& deviceInfo);
        DeviceIO (const DeviceIO&) = default;
        DeviceIO& operator= (const DeviceIO&) = default;

        juce::Result connect();
        void disconnect();

        juce::Result write (const juce::uint8* data, size_t length, size_t* bytesWritten = nullptr);
        juce::Result read (juce::uint8* data, size_t length, size_t* bytesRead = nullptr);
        juce::Result readTimeout (juce::uint8* data, size_t length, int milliseconds, size_t* bytesRead = nullptr);
        juce::Result sendFeatureReport (const juce::uint8* data, size_t length, size_t* bytesWritten = nullptr);
        juce::Result getFeatureReport (juce::uint8* data, size_t length, size_t* bytesRead = nullptr);
        juce::Result getManufacturerString (wchar_t* string, size_t maxLength);
        juce::Result getProductString (wchar_t* string, size_t maxLength);
        juce::Result getSerialNumberString (wchar_t* string, size_t maxLength);
        juce::Result getIndexedString (int index, wchar_t* string, size_t maxLength);
        juce::Result setNonblocking (bool shouldBeNonblocking);

        const DeviceInfo getInfo() const;

        bool operator== (const DeviceIO& other) const;
        bool operator== (const DeviceInfo& other) const;
        bool operator== (const MutableDeviceInfo& other) const;

    private:
        Device device = nullptr;
        MutableDeviceInfo info;

        JUCE_LEAK_DETECTOR (DeviceIO)
    };

    // Lists every USB device on a timer and broadcasts a change when their number changes.
    class DeviceScanner : public juce::ChangeBroadcaster, private juce::Timer
    {
    public:
        DeviceScanner();
        DeviceScanner (juce::ChangeListener* listener, int intervalInMilliseconds);
        ~DeviceScanner() override;

        const juce::Array<DeviceInfo>& getCurrentDevices() const;
        void scanNow();

    private:
        void timerCallback() override;

        juce::Array<DeviceInfo> devices;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceScanner)
    };

    static juce::Result init();
    static juce::Result exit();

    // Each enumerates the bus anew.
    static bool isDeviceAvailable (juce::uint16 vid, juce::uint16 pid);
    // The first device with these ids, or the empty description when none is attached.
    static DeviceInfo getDeviceInfo (juce::uint16 vid, juce::uint16 pid);
    static juce::Array<DeviceInfo> getAllDevicesAvailable();
    static void printAllDevices();

    // The one open connection of the process.
    static bool isConnected();
    static DeviceIO getConnectedDevice();
    static const DeviceInfo getConnectedDeviceInfo();
    static DeviceIO connect (const DeviceInfo& device);
    static void disconnect();

    // 0 on the first call, then 1, 2 and so on.
    static juce::uint32 reportID();

private:
    static bool connectionStatus (bool shouldSet, bool shouldBeConnected);
    static DeviceIO changeConnection (bool shouldConnect, const DeviceInfo& deviceInfo, bool get);

    hid() = delete;
};
