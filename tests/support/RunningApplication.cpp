/*
 * Forks; the child sets up its environment and output, then becomes the program through unshare
 * and sh with a private /var/tmp, and the parent keeps the pid to wait for, interrupt or kill.
 */
#include "RunningApplication.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

RunningApplication::RunningApplication (const juce::File& home,
                                        const juce::File& output,
                                        const juce::String& program,
                                        const Display& display)
{
    const auto lockFolder = home.getChildFile ("var-tmp");
    lockFolder.createDirectory();

    const auto programPath = program.toStdString();
    pid = fork();

    if (pid == 0)
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");

        if (display.kind == Display::Kind::unset)
            unsetenv ("DISPLAY");
        else if (display.kind == Display::Kind::named)
            setenv ("DISPLAY", display.name.toRawUTF8(), 1);
        freopen (output.getFullPathName().toRawUTF8(), "w", stderr);
        freopen ("/dev/null", "w", stdout);

        // The "sh" after the script becomes $0, so $1 is the lock folder and $2 the program.
        const char* script = "mount --bind \"$1\" /var/tmp && exec \"$2\"";
        execlp ("unshare",
                "unshare",
                geteuid() == 0 ? "-m" : "-rm",
                "--propagation",
                "private",
                "sh",
                "-c",
                script,
                "sh",
                lockFolder.getFullPathName().toRawUTF8(),
                programPath.c_str(),
                (char*) nullptr);
        // Reached only when exec fails; 127 is the shell's status for a command not found.
        _exit (127);
    }
}

RunningApplication::~RunningApplication()
{
    if (pid > 0 && ! exited)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

std::optional<int> RunningApplication::waitForExit (int timeoutMilliseconds)
{
    // Polls every 50 ms: a 1000 ms timeout gives 21 checks, a 0 ms one a single check.
    for (auto waited = 0; waited <= timeoutMilliseconds; waited += 50)
    {
        int status = 0;

        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            exited = true;
            // A process killed by SIGKILL (9) reports 137.
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }

        juce::Thread::sleep (50);
    }

    return std::nullopt;
}

void RunningApplication::interrupt() { kill (pid, SIGINT); }
