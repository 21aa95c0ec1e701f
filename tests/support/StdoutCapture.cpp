/*
 * Points descriptor 1 at a temporary file while the object lives, restoring the saved one on
 * destruction.
 */
#include "StdoutCapture.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

StdoutCapture::StdoutCapture() : file (juce::File::createTempFile ("stdout"))
{
    std::fflush (stdout);
    savedFd = ::dup (STDOUT_FILENO);
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (fd, STDOUT_FILENO);
    ::close (fd);
}

StdoutCapture::~StdoutCapture()
{
    std::fflush (stdout);
    ::dup2 (savedFd, STDOUT_FILENO);
    ::close (savedFd);
    file.deleteFile();
}

juce::String StdoutCapture::text()
{
    // Flushes first, so text still buffered in stdout is in the file before it is read.
    std::fflush (stdout);
    return file.loadFileAsString();
}
