#pragma once

/* The function layer of the USB HID layer: a small set of free functions that
   list USB devices, open the controller's firmware bootloader (vendor 0x16C0,
   product 0x0478), claim its interface 0 and write HID output reports to it.
   Written directly on libusb-0.1. Reading, feature reports and the string
   queries are stubs with fixed results.

   One device record lives in static storage, so at most one device is open at
   a time. Enumeration, opening and closing are serialised by one lock, as they
   walk libusb's bus and device lists, which every rescan frees and rebuilds;
   writes are not. Diagnostic lines go to standard output. */

#include <stdbool.h>
#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C"
{
#endif

    struct usb_dev_handle;

    struct hid_device_
    {
        /* the open device with interface 0 claimed; null when nothing is open */
        struct usb_dev_handle* device_handle;
        /* 1 when reads should block; only hid_read looks at it */
        int blocking;
        int uses_numbered_reports;
        /* 1 after hid_exit */
        int disconnected;
        /* a write gets 5000 ms while set, 500 ms otherwise */
        bool first_time;
    };
    typedef struct hid_device_ hid_device;

    struct hid_device_info
    {
        char* path;
        unsigned short vendor_id;
        unsigned short product_id;
        wchar_t* serial_number;
        unsigned short release_number;
        wchar_t* manufacturer_string;
        wchar_t* product_string;
        unsigned short usage_page;
        unsigned short usage;
        int interface_number;
        struct hid_device_info* next;
    };

    /* 1 on the first call, which initialises libusb; 0 afterwards. */
    int hid_init (void);
    /* 1 when the layer was initialised, else 0. */
    int hid_exit (void);

    /* Rescans the bus and lists the devices with these ids (0 matches any), in
       libusb's order; null when nothing matches. Release with hid_free_enumeration. */
    struct hid_device_info* hid_enumerate (unsigned short vendor_id, unsigned short product_id);
    void hid_free_enumeration (struct hid_device_info* devs);

    /* Opens the first listed device with both ids (and the serial number, when
       given) into the device record; null when none matches or it cannot be opened. */
    hid_device* hid_open (unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number);
    /* Opens the bootloader, whatever the path, from the lists of the last
       enumeration; a device left open by an earlier open is closed first. */
    hid_device* hid_open_path (const char* path);

    /* Sends data[1] to data[length - 1] as one output report (data[0] is the report
       id and is not sent), retrying for 5000 ms. 1 when the report was accepted,
       -1 otherwise (also for no device, and for lengths below 1 or with more than
       65535 bytes to send). */
    int hid_write (hid_device* dev, const unsigned char* data, size_t length);
    int hid_read_timeout (hid_device* dev, unsigned char* data, size_t length, int milliseconds);
    int hid_read (hid_device* dev, unsigned char* data, size_t length);
    /* 0, or -1 for no device. */
    int hid_set_nonblocking (hid_device* dev, int nonblock);
    int hid_send_feature_report (hid_device* dev, const unsigned char* data, size_t length);
    int hid_get_feature_report (hid_device* dev, unsigned char* data, size_t length);
    /* Releases interface 0 and closes the device; does nothing for no device. */
    void hid_close (hid_device* dev);
    int hid_get_manufacturer_string (hid_device* dev, wchar_t* string, size_t maxlen);
    int hid_get_product_string (hid_device* dev, wchar_t* string, size_t maxlen);
    int hid_get_serial_number_string (hid_device* dev, wchar_t* string, size_t maxlen);
    int hid_get_indexed_string (hid_device* dev, int string_index, wchar_t* string, size_t maxlen);
    /* No message text is kept: always null. */
    const wchar_t* hid_error (hid_device* dev);

#ifdef __cplusplus
}
#endif
