/*
 * Keeps one Xlib connection, stored untyped, and answers questions about other clients' top-level
 * windows: finding them by process id and title, reading a title, sampling pixels, and sending a
 * close request. Each query gives an empty or false result when the connection did not open, and
 * runs with X errors ignored until its requests are synced.
 */
#include "XServerConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <utility>

namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// Another process's windows come and go as they please (the framework makes a
// window anew when its title bar changes): a request about one that has just
// gone fails, which is no reason to end the test program, as the library's
// own handler would.
int ignoreError (Display*, XErrorEvent*) { return 0; }

class ErrorsIgnored
{
public:
    // Installs the ignoring handler for the guard's scope and keeps the previous one.
    explicit ErrorsIgnored (Display* d) : display (d), previous (XSetErrorHandler (ignoreError)) {}
    ~ErrorsIgnored()
    {
        // Syncing first makes the server answer every request of the scope, so their errors reach
        // the ignoring handler rather than the restored one.
        XSync (display, False);
        XSetErrorHandler (previous);
    }

private:
    Display* display;
    XErrorHandler previous;
};
} // namespace

XServerConnection::XServerConnection()
{
    display = XOpenDisplay (nullptr);

    if (display != nullptr)
    {
        // False asks the server to create each atom if it does not exist; the sync makes sure they
        // exist before the constructor returns.
        XInternAtom (asDisplay (display), "WM_PROTOCOLS", False);
        XInternAtom (asDisplay (display), "WM_DELETE_WINDOW", False);
        XSync (asDisplay (display), False);
    }
}

XServerConnection::~XServerConnection()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

std::vector<unsigned long> XServerConnection::findWindows (pid_t pid, const juce::String& title) const
{
    std::vector<unsigned long> found;

    if (display == nullptr)
        return found;

    auto* d = asDisplay (display);
    const ErrorsIgnored errorsIgnored (d);
    // True looks the atom up without creating it; None means no client has interned it, so no
    // window carries the property.
    const auto pidAtom = XInternAtom (d, "_NET_WM_PID", True);

    if (pidAtom == None)
        return found;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    // Only the root's direct children are read, so windows nested inside a window manager's frames
    // are not seen.
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &numChildren) == 0)
        return found;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        Atom type = None;
        int format = 0;
        unsigned long numItems = 0, bytesAfter = 0;
        unsigned char* data = nullptr;

        if (XGetWindowProperty (d,
                                children[i],
                                pidAtom,
                                0,
                                1,
                                False,
                                XA_CARDINAL,
                                &type,
                                &format,
                                &numItems,
                                &bytesAfter,
                                &data)
                == Success
            && data != nullptr)
        {
            const auto windowPid =
                numItems == 1 && format == 32 ? (pid_t) * reinterpret_cast<unsigned long*> (data) : -1;
            XFree (data);
            XWindowAttributes attributes{};

            if (windowPid == pid && XGetWindowAttributes (d, children[i], &attributes) != 0
                && attributes.map_state == IsViewable && (title.isEmpty() || getTitle (children[i]) == title))
                found.push_back (children[i]);
        }
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

juce::String XServerConnection::getTitle (unsigned long window) const
{
    if (display == nullptr)
        return {};

    const ErrorsIgnored errorsIgnored (asDisplay (display));
    XTextProperty property{};

    if (XGetWMName (asDisplay (display), (Window) window, &property) == 0 || property.value == nullptr)
        return {};

    // The name's nitems bytes are read as UTF-8; the length keeps the read from relying on a
    // terminator.
    const juce::String title (juce::CharPointer_UTF8 ((const char*) property.value), (size_t) property.nitems);
    XFree (property.value);
    return title;
}

bool XServerConnection::showsPainting (unsigned long window) const
{
    if (display == nullptr)
        return false;

    auto* d = asDisplay (display);
    const ErrorsIgnored errorsIgnored (d);
    XWindowAttributes attributes{};

    if (XGetWindowAttributes (d, (Window) window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    auto* image = XGetImage (d,
                             (Window) window,
                             0,
                             0,
                             (unsigned) attributes.width,
                             (unsigned) attributes.height,
                             AllPlanes,
                             ZPixmap);

    if (image == nullptr)
        return false;

    bool painted = false;

    // For a 200 by 100 window the points are (100, 50), (50, 25), (150, 25), (50, 75) and (150,
    // 75); the first non-zero pixel ends the sampling.
    for (const auto& [fx, fy] :
         { std::pair (0.5, 0.5), { 0.25, 0.25 }, { 0.75, 0.25 }, { 0.25, 0.75 }, { 0.75, 0.75 } })
        painted = painted || XGetPixel (image, (int) (fx * attributes.width), (int) (fy * attributes.height)) != 0;

    XDestroyImage (image);
    return painted;
}

bool XServerConnection::requestClose (unsigned long window) const
{
    if (display == nullptr)
        return false;

    auto* d = asDisplay (display);
    const ErrorsIgnored errorsIgnored (d);

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    // This is the form a window manager sends: WM_DELETE_WINDOW in the first long, a timestamp in
    // the second.
    event.xclient.data.l[1] = CurrentTime;

    // With no event mask the event goes to the client that created the window; non-zero means only
    // that Xlib sent it, not that the window closed.
    return XSendEvent (d, (Window) window, False, NoEventMask, &event) != 0;
}
