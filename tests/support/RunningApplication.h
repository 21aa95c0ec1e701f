#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

// The X display a started process is given: the test's own, none at all, or
// the one named.
struct ProcessDisplay
{
    enum class Kind
    {
        inherited,
        unset,
        named
    };

    Kind kind = Kind::inherited;
    juce::String name;

    static ProcessDisplay unset() { return { Kind::unset, {} }; }
    static ProcessDisplay named (const juce::String& n) { return { Kind::named, n }; }
};

// The built application started as a separate process with its home folder at
// `home` (so its saved state lives there) and its standard error in `output`.
// The framework's single-instance lock is a machine-wide file in /var/tmp; the
// process gets a /var/tmp of its own below `home` (in a private mount
// namespace), so an application started elsewhere on the machine does not count,
// while two processes started on the same `home` do see each other.
class RunningApplication
{
public:
    using Display = ProcessDisplay;

    // `program` is the built application unless another is named.
    RunningApplication (const juce::File& home,
                        const juce::File& output,
                        const juce::String& program = QUORVEL_APP_PATH,
                        const Display& display = {});
    ~RunningApplication();

    // Waits for the process to end: its exit status (128 + signal when killed),
    // or nothing when it still runs after `timeoutMilliseconds`.
    std::optional<int> waitForExit (int timeoutMilliseconds);

    // Asks it to quit as a keyboard interrupt does.
    void interrupt();

    // The application's own process id (the launch replaces itself with it).
    pid_t getPid() const { return pid; }

private:
    pid_t pid = -1;
    bool exited = false;

    JUCE_DECLARE_NON_COPYABLE (RunningApplication)
};
