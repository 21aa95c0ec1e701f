#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <vector>

// A test's own connection to the X server on $DISPLAY, open for its lifetime,
// to find another process's windows and to ask them to close as a window
// manager's close button does (a WM_DELETE_WINDOW client message).
//
// The framework looks up the two atoms of that message without creating them,
// so on a bare server it would not recognise the message: the connection
// creates them at once. Keeping it open also keeps the server from resetting
// (which drops every atom) while the application under test is alive: start
// the application after making the connection.
class XServerConnection
{
public:
    XServerConnection();
    ~XServerConnection();

    bool isOpen() const { return display != nullptr; }

    // The shown top-level windows of process `pid` (by their _NET_WM_PID) whose
    // title is `title`; any title when `title` is empty.
    std::vector<unsigned long> findWindows (pid_t pid, const juce::String& title = {}) const;

    // The title of a window.
    juce::String getTitle (unsigned long window) const;

    // Whether the window is mapped and something has drawn into it: a window
    // nobody has painted yet shows black on a bare server, so one of a few
    // points across it that is not black counts as painted.
    bool showsPainting (unsigned long window) const;

    // Sends the close request to the window.
    bool requestClose (unsigned long window) const;

private:
    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XServerConnection)
};
