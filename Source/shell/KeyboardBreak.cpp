/*
 * Routes SIGINT through a pipe. The constructor opens the pipe, publishes its write end in
 * `breakPipe` and registers the read end with the Linux event loop before it installs the handler.
 * The destructor puts back the previous handler before it clears `breakPipe` and closes both ends.
 */
#include "KeyboardBreak.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The write end of the pipe, for the signal handler, which can reach nothing
// else. Only one KeyboardBreak is alive at a time: the application's.
std::atomic<int> breakPipe{ -1 };

extern "C" void writeBreakToPipe (int)
{
    // The interrupted code may be about to read errno, and `write` can change it.
    const auto savedErrno = errno;
    const char byte = 1;

    // The write end is non-blocking: with the pipe full, the byte is dropped, but the read end is
    // already readable, so the break is not lost.
    if (const auto fd = breakPipe.load(); fd >= 0) [[maybe_unused]]
        const auto written = write (fd, &byte, 1);

    errno = savedErrno;
}
} // namespace

KeyboardBreak::KeyboardBreak (std::function<void()> callback) : onBreak (std::move (callback))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (breakPipe.load() < 0);

    if (pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        juce::Logger::outputDebugString ("ERROR: no pipe for the keyboard interrupt");
        // Both ends are -1 here, so the destructor does nothing and SIGINT keeps its former
        // handler.
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }

    breakPipe = pipeEnds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int) { handleReadable(); });

    struct sigaction action
    {
    };
    action.sa_handler = writeBreakToPipe;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, &previousAction);
}

KeyboardBreak::~KeyboardBreak()
{
    if (pipeEnds[0] < 0)
        return;

    sigaction (SIGINT, &previousAction, nullptr);
    breakPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    close (pipeEnds[0]);
    close (pipeEnds[1]);
}

void KeyboardBreak::handleReadable()
{
    char bytes[64];

    // Reads until the non-blocking read end is empty (`read` then fails with EAGAIN), so any
    // number of queued interrupts gives one `onBreak` call.
    while (read (pipeEnds[0], bytes, sizeof (bytes)) > 0)
    {
    }

    if (onBreak != nullptr)
        onBreak();
}
