/*
 * Points file descriptor 2 at a temporary file while the object lives and puts the saved one back
 * on destruction.
 */
#include "StderrCapture.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

StderrCapture::StderrCapture() : file (juce::File::createTempFile ("stderr"))
{
    // Flushes first, so text buffered earlier reaches the real stderr and not the file.
    std::fflush (stderr);
    savedFd = ::dup (STDERR_FILENO);
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (fd, STDERR_FILENO);
    ::close (fd);
}

StderrCapture::~StderrCapture()
{
    std::fflush (stderr);
    ::dup2 (savedFd, STDERR_FILENO);
    ::close (savedFd);
    file.deleteFile();
}

juce::String StderrCapture::text()
{
    std::fflush (stderr);
    return file.loadFileAsString();
}

juce::StringArray StderrCapture::lines()
{
    juce::StringArray result;
    result.addLines (text());
    result.removeEmptyStrings();
    return result;
}
