/* The function layer of the USB HID layer on libusb-0.1 (see hidapi.h). */

#include "hidapi.h"

#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <usb.h>

/* Integer constants shared by the open and write paths. The three budgets and the pause are in
   milliseconds, and driver_name_size bounds the stack buffer that receives the name of the kernel
   driver bound to the interface. */
enum
{
    bootloader_vendor_id = 0x16C0,
    bootloader_product_id = 0x0478,
    bootloader_interface = 0,

    /* HID class SET_REPORT of an output report with report id 0 on interface 0 */
    set_report_request_type = 0x21,
    set_report_request = 0x09,
    /* wValue holds the report type in its high byte and the report id in its low byte, so 0x0200
       is type 2 with id 0. */
    output_report_value = 0x0200,

    /* hid_write picks the budget: 5000 ms while the record's first_time is set, otherwise 500 ms. */
    first_write_budget_ms = 5000,
    later_write_budget_ms = 500,
    retry_pause_ms = 10,

    /* a control transfer's wLength is 16 bits wide */
    max_data_stage = 65535,
    driver_name_size = 128
};

/* The single device record of the process. Every successful open returns its address, so all
   callers share it, and each new open first closes the handle it held. */
static hid_device hid_dev;
/* Set by init_locked and cleared by hid_exit. While it is set, init_locked leaves hid_dev and
   libusb untouched. */
static int usb_hid_initialized;

/* Serialises everything that rescans or walks libusb's bus and device lists,
   and every change of hid_dev's handle. */
static pthread_mutex_t bus_lock = PTHREAD_MUTEX_INITIALIZER;

static void print_line (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

/* Flushes after every line so the search trace appears at once, even when stdout is a pipe or a
   file. */
static void print_line (const char* format, ...)
{
    va_list args;
    va_start (args, format);
    vprintf (format, args);
    va_end (args);
    fflush (stdout);
}

/* Uses the monotonic clock, so a change of the system time neither stretches nor cuts a write
   budget. */
static long long now_ms (void)
{
    struct timespec now;
    clock_gettime (CLOCK_MONOTONIC, &now);
    /* For example, tv_sec 2 and tv_nsec 345678901 give 2000 + 345 = 2345 ms. */
    return (long long) now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void pause_ms (int milliseconds)
{
    /* Splits the count into seconds and nanoseconds, so 1500 becomes 1 s and 500000000 ns. When a
       signal interrupts the sleep, nanosleep writes the remainder back into left, and the loop
       sleeps only what is still left. */
    struct timespec left = { milliseconds / 1000, (long) (milliseconds % 1000) * 1000000L };
    while (nanosleep (&left, &left) != 0 && errno == EINTR)
    {
    }
}

/* A newly allocated wide copy of a multibyte text, or null when it cannot be converted. */
static wchar_t* wide_copy (const char* text)
{
    /* A null target makes mbstowcs only count the wide characters, without the terminator.
       (size_t) -1 means the text holds a sequence that is invalid in the current locale. */
    const size_t length = mbstowcs (NULL, text, 0);
    if (length == (size_t) -1)
        return NULL;

    wchar_t* copy = malloc ((length + 1) * sizeof (wchar_t));
    if (copy == NULL)
        return NULL;

    /* The second conversion must yield exactly the measured count; otherwise null is returned
       rather than a partly filled copy. */
    if (mbstowcs (copy, text, length + 1) != length)
    {
        free (copy);
        return NULL;
    }

    copy[length] = L'\0';
    return copy;
}

/* Needs bus_lock held. Returns 1 only on the call that does the initialisation and 0 once it is
   done. Before usb_init it resets hid_dev to no handle, blocking reads, not disconnected and
   first_time set. */
static int init_locked (void)
{
    if (usb_hid_initialized)
        return 0;

    hid_dev.device_handle = NULL;
    hid_dev.blocking = 1;
    hid_dev.uses_numbered_reports = 0;
    hid_dev.disconnected = 0;
    hid_dev.first_time = true;

    usb_init();
    usb_hid_initialized = 1;
    return 1;
}

/* Releases interface 0 before closing, so the claim taken in open_usb_device is dropped. A record
   with no handle is left as it is, so a second call does nothing. */
static void close_locked (hid_device* dev)
{
    if (dev->device_handle == NULL)
        return;

    usb_release_interface (dev->device_handle, bootloader_interface);
    usb_close (dev->device_handle);
    dev->device_handle = NULL;
}

/* Opens the first device with these ids, in the lists of the last enumeration,
   that can be opened and whose interface 0 can be claimed. Call with bus_lock held. */
static usb_dev_handle* open_usb_device (int vid, int pid)
{
    print_line ("\n");
    print_line ("Searching for USB device:\n");

    for (struct usb_bus* bus = usb_get_busses(); bus != NULL; bus = bus->next)
    {
        for (struct usb_device* dev = bus->devices; dev != NULL; dev = dev->next)
        {
            /* Every device is printed, whether it matches or not, so the trace shows the whole
               bus. */
            print_line ("bus \"%s\", device \"%s\" vid=%04X, pid=%04X\n",
                        bus->dirname,
                        dev->filename,
                        dev->descriptor.idVendor,
                        dev->descriptor.idProduct);

            if (dev->descriptor.idVendor != vid || dev->descriptor.idProduct != pid)
                continue;

            /* A matching device that fails to open is skipped, and the search goes on with the
               next device that has the same ids. */
            usb_dev_handle* handle = usb_open (dev);
            if (handle == NULL)
            {
                print_line ("Found device but unable to open\n");
                continue;
            }

            /* libusb need not terminate a name that fills the buffer */
            char driver[driver_name_size];
            memset (driver, 0, sizeof driver);

            /* A non-negative result means a kernel driver holds interface 0, and it must be
               detached before the claim. If the detach fails, this device is given up. With no
               driver bound, the claim is tried directly. */
            if (usb_get_driver_np (handle, bootloader_interface, driver, sizeof driver - 1) >= 0)
            {
                driver[sizeof driver - 1] = '\0';

                if (usb_detach_kernel_driver_np (handle, bootloader_interface) < 0)
                {
                    usb_close (handle);
                    print_line ("Device is in use by \"%s\" driver\n", driver);
                    continue;
                }
            }

            /* On success the handle is returned still holding the claim, which close_locked later
               releases. */
            if (usb_claim_interface (handle, bootloader_interface) >= 0)
                return handle;

            usb_close (handle);
            print_line ("Unable to claim interface, check USB permissions\n");
        }
    }

    return NULL;
}

/* Sends buf[1] to buf[len - 1] as one output report, retrying until the budget,
   counted in wall-clock milliseconds from the first attempt, is spent. Every
   attempt waits at most the milliseconds left; libusb reads a time-out of 0 as
   "wait for ever", so there is never an attempt with 0. */
static int hid_report_write (usb_dev_handle* device_handle, const unsigned char* buf, int len, int budget_ms)
{
    /* A null handle, as left by a failed open, fails without any attempt. */
    if (device_handle == NULL)
        return -1;

    const long long start = now_ms();
    int left = budget_ms;

    /* Example with a 500 ms budget: an attempt that fails at 300 ms, followed by the 10 ms pause,
       leaves 190 ms for the next attempt. Once 500 ms have elapsed, left becomes 0 and the loop
       ends with -1. */
    while (left > 0)
    {
        /* an OUT transfer only reads the buffer */
        const int result = usb_control_msg (device_handle,
                                            set_report_request_type,
                                            set_report_request,
                                            output_report_value,
                                            bootloader_interface,
                                            (char*) (buf + 1),
                                            len - 1,
                                            left);
        /* Any non-negative transfer count counts as success and yields 1, not the count. This
           includes 0 for an empty report. */
        if (result >= 0)
            return 1;

        /* Without the pause, attempts that fail at once would follow each other with no gap until
           the budget is spent. */
        pause_ms (retry_pause_ms);

        const long long elapsed = now_ms() - start;
        left = elapsed >= budget_ms ? 0 : (int) (budget_ms - elapsed);
    }

    return -1;
}

/* Returns 1 on the first call and 0 afterwards; it never returns -1. */
int hid_init (void)
{
    pthread_mutex_lock (&bus_lock);
    const int result = init_locked();
    pthread_mutex_unlock (&bus_lock);
    return result;
}

/* Returns 1 if the layer was initialised and 0 otherwise. The record's handle pointer is cleared
   and the record is marked disconnected, and the next init_locked resets the record again. */
int hid_exit (void)
{
    pthread_mutex_lock (&bus_lock);
    const int wasInitialised = usb_hid_initialized;

    if (wasInitialised)
    {
        hid_dev.device_handle = NULL;
        hid_dev.disconnected = 1;
        usb_hid_initialized = 0;
    }

    pthread_mutex_unlock (&bus_lock);
    return wasInitialised ? 1 : 0;
}

/* Rescans libusb's busses and devices under bus_lock and builds a singly linked list in bus order;
   appending at tail keeps that order. An id of 0 matches any device. Only the path and the two ids
   come from the device, and the other fields get fixed values. The caller frees the list with
   hid_free_enumeration. */
struct hid_device_info* hid_enumerate (unsigned short vendor_id, unsigned short product_id)
{
    struct hid_device_info* head = NULL;
    struct hid_device_info* tail = NULL;

    pthread_mutex_lock (&bus_lock);
    /* Initialises on demand, so enumeration works without an earlier hid_init. */
    init_locked();

    usb_find_busses();
    usb_find_devices();

    for (struct usb_bus* bus = usb_get_busses(); bus != NULL; bus = bus->next)
    {
        for (struct usb_device* dev = bus->devices; dev != NULL; dev = dev->next)
        {
            if (vendor_id != 0 && vendor_id != dev->descriptor.idVendor)
                continue;

            if (product_id != 0 && product_id != dev->descriptor.idProduct)
                continue;

            struct hid_device_info* node = calloc (1, sizeof *node);
            /* The break leaves only the inner loop: the rest of this bus is skipped, the walk
               continues on the next bus, and the nodes built so far stay in the list. */
            if (node == NULL)
                break;

            node->path = strdup (dev->filename);
            node->vendor_id = dev->descriptor.idVendor;
            node->product_id = dev->descriptor.idProduct;
            node->serial_number = wide_copy ("serial");
            node->release_number = 0xD5;
            node->manufacturer_string = wide_copy ("Quorvel One");
            node->product_string = wide_copy ("Controller");
            node->usage_page = 0x1111;
            node->usage = 0x9999;
            node->interface_number = -1;
            node->next = NULL;

            if (tail == NULL)
                head = node;
            else
                tail->next = node;

            tail = node;
        }
    }

    pthread_mutex_unlock (&bus_lock);
    return head;
}

/* Frees each node together with its strings. free ignores null, so nodes whose string conversions
   failed are handled too, and an empty list does nothing. */
void hid_free_enumeration (struct hid_device_info* devs)
{
    while (devs != NULL)
    {
        struct hid_device_info* next = devs->next;
        free (devs->path);
        free (devs->serial_number);
        free (devs->manufacturer_string);
        free (devs->product_string);
        free (devs);
        devs = next;
    }
}

/* First checks a fresh enumeration for an attached device with exactly these ids, and with the
   serial when one is given. Only then does it open, and the open takes the first device with these
   ids that opens and claims. */
hid_device* hid_open (unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number)
{
    struct hid_device_info* devs = hid_enumerate (vendor_id, product_id);
    bool found = false;

    for (struct hid_device_info* node = devs; node != NULL && ! found; node = node->next)
    {
        /* The ids must match exactly. With vendor_id 0 the enumeration lists every device, but
           this test still requires a device whose vendor id is 0. */
        found = node->vendor_id == vendor_id && node->product_id == product_id
            && (serial_number == NULL
                || (node->serial_number != NULL && wcscmp (node->serial_number, serial_number) == 0));
    }

    hid_free_enumeration (devs);

    if (! found)
        return NULL;

    pthread_mutex_lock (&bus_lock);
    /* Any earlier handle is closed before the search, so a failed open leaves hid_dev with no
       handle. */
    close_locked (&hid_dev);
    hid_dev.device_handle = open_usb_device (vendor_id, product_id);

    /* first_time is set only on success, so the next write gets the 5000 ms budget. */
    if (hid_dev.device_handle != NULL)
        hid_dev.first_time = true;

    hid_device* result = hid_dev.device_handle != NULL ? &hid_dev : NULL;
    pthread_mutex_unlock (&bus_lock);
    return result;
}

/* Opens the first device with bootloader_vendor_id and bootloader_product_id from the lists of the
   last enumeration, and returns the shared record or null. */
hid_device* hid_open_path (const char* path)
{
    (void) path;

    pthread_mutex_lock (&bus_lock);
    init_locked();
    print_line ("opening by path\n");

    /* the earlier handle keeps interface 0 claimed until it is closed */
    close_locked (&hid_dev);
    hid_dev.device_handle = open_usb_device (bootloader_vendor_id, bootloader_product_id);

    hid_device* result = NULL;

    if (hid_dev.device_handle != NULL)
    {
        print_line ("Quorvel connected\n");
        result = &hid_dev;
    }

    pthread_mutex_unlock (&bus_lock);
    return result;
}

/* Byte 0 of data is the report-id slot and is not sent, so length 1 sends an empty report. A
   length of 0, or a data stage above 65535 bytes, fails before any transfer, which also keeps the
   int cast of length in range. Returns 1 on success, not a byte count. */
int hid_write (hid_device* dev, const unsigned char* data, size_t length)
{
    if (dev == NULL || data == NULL || length < 1 || length - 1 > max_data_stage)
        return -1;

    const int budget_ms = dev->first_time ? first_write_budget_ms : later_write_budget_ms;
    return hid_report_write (dev->device_handle, data, (int) length, budget_ms);
}

int hid_read_timeout (hid_device* dev, unsigned char* data, size_t length, int milliseconds)
{
    (void) dev;
    (void) data;
    (void) length;
    (void) milliseconds;
    return -1;
}

int hid_read (hid_device* dev, unsigned char* data, size_t length)
{
    if (dev == NULL)
        return -1;

    /* Blocking maps to a time-out of -1 and non-blocking to 0. */
    return hid_read_timeout (dev, data, length, dev->blocking ? -1 : 0);
}

/* Any nonzero nonblock clears blocking. Returns 0 for any non-null record. */
int hid_set_nonblocking (hid_device* dev, int nonblock)
{
    if (dev == NULL)
        return -1;

    dev->blocking = nonblock == 0 ? 1 : 0;
    return 0;
}

int hid_send_feature_report (hid_device* dev, const unsigned char* data, size_t length)
{
    (void) dev;
    (void) data;
    (void) length;
    return -1;
}

int hid_get_feature_report (hid_device* dev, unsigned char* data, size_t length)
{
    (void) dev;
    (void) data;
    (void) length;
    return -1;
}

/* Takes bus_lock because closing changes the handle. Only the handle is closed; the record itself
   is not freed. */
void hid_close (hid_device* dev)
{
    if (dev == NULL)
        return;

    pthread_mutex_lock (&bus_lock);
    close_locked (dev);
    pthread_mutex_unlock (&bus_lock);
}

int hid_get_manufacturer_string (hid_device* dev, wchar_t* string, size_t maxlen)
{
    (void) dev;
    (void) string;
    (void) maxlen;
    return 1;
}

int hid_get_product_string (hid_device* dev, wchar_t* string, size_t maxlen)
{
    (void) dev;
    (void) string;
    (void) maxlen;
    return 1;
}

int hid_get_serial_number_string (hid_device* dev, wchar_t* string, size_t maxlen)
{
    (void) dev;
    (void) string;
    (void) maxlen;
    return 1;
}

int hid_get_indexed_string (hid_device* dev, int string_index, wchar_t* string, size_t maxlen)
{
    (void) dev;
    (void) string_index;
    (void) string;
    (void) maxlen;
    return 0;
}

const wchar_t* hid_error (hid_device* dev)
{
    (void) dev;
    return NULL;
}
