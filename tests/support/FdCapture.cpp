#include "FdCapture.h"

#include <algorithm>
#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using SetReportFd = void (*) (void*);

// Where each sanitizer runtime in the process sends its reports. A compiler may
// bring the address and the undefined-behaviour sanitizers as two libraries,
// each with report settings of its own, so every one of them is asked.
const std::vector<SetReportFd>& reportFdSetters()
{
    static const auto setters = []
    {
        std::vector<SetReportFd> found;

        const auto add = [&found] (void* symbol)
        {
            const auto setter = reinterpret_cast<SetReportFd> (symbol);

            if (setter != nullptr && std::find (found.begin(), found.end(), setter) == found.end())
                found.push_back (setter);
        };

        add (::dlsym (RTLD_DEFAULT, "__sanitizer_set_report_fd"));

        std::vector<std::string> libraries;
        ::dl_iterate_phdr (
            [] (dl_phdr_info* info, size_t, void* names)
            {
                const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";

                if (name.find ("san.so") != std::string::npos)
                    static_cast<std::vector<std::string>*> (names)->push_back (name);

                return 0;
            },
            &libraries);

        for (const auto& library : libraries)
        {
            if (auto* handle = ::dlopen (library.c_str(), RTLD_LAZY | RTLD_NOLOAD))
            {
                add (::dlsym (handle, "__sanitizer_set_report_fd"));
                ::dlclose (handle);
            }
        }

        return found;
    }();

    return setters;
}

// A sanitizer reports on standard error and then ends the process, so a report
// raised while standard error is captured would end up in the capture's file,
// deleted unread. While any capture of standard error lives, reports go to a
// copy of the standard error that was there before the first one: a copy for
// each runtime, as one may close another's when it starts a report.
int stderrCaptures = 0;
std::vector<int> reportFds;

void beginStderrCapture (int originalStderr)
{
    if (stderrCaptures++ > 0)
        return;

    for (auto* setter : reportFdSetters())
    {
        reportFds.push_back (::dup (originalStderr));
        setter (reinterpret_cast<void*> (static_cast<std::intptr_t> (reportFds.back())));
    }
}

void endStderrCapture()
{
    if (--stderrCaptures > 0)
        return;

    for (auto* setter : reportFdSetters())
        setter (reinterpret_cast<void*> (static_cast<std::intptr_t> (STDERR_FILENO)));

    for (const auto fd : reportFds)
        ::close (fd);

    reportFds.clear();
}
} // namespace

FdCapture::FdCapture (std::FILE* streamToCapture, int fd)
    : stream (streamToCapture)
    , capturedFd (fd)
    , file (juce::File::createTempFile (fd == STDOUT_FILENO ? "stdout" : "stderr"))
{
    std::fflush (stream);
    savedFd = ::dup (capturedFd);

    if (capturedFd == STDERR_FILENO)
        beginStderrCapture (savedFd);

    const auto fileFd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (fileFd, capturedFd);
    ::close (fileFd);
}

FdCapture::~FdCapture()
{
    std::fflush (stream);
    ::dup2 (savedFd, capturedFd);
    ::close (savedFd);

    if (capturedFd == STDERR_FILENO)
        endStderrCapture();

    file.deleteFile();
}

juce::String FdCapture::text()
{
    std::fflush (stream);
    return file.loadFileAsString();
}

juce::StringArray FdCapture::lines()
{
    juce::StringArray result;
    result.addLines (text());
    result.removeEmptyStrings();
    return result;
}
