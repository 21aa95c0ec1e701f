#include "FdCapture.h"

#include <fcntl.h>
#include <unistd.h>

FdCapture::FdCapture (std::FILE* streamToCapture, int fd)
    : stream (streamToCapture)
    , capturedFd (fd)
    , file (juce::File::createTempFile (fd == STDOUT_FILENO ? "stdout" : "stderr"))
{
    std::fflush (stream);
    savedFd = ::dup (capturedFd);
    const auto fileFd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (fileFd, capturedFd);
    ::close (fileFd);
}

FdCapture::~FdCapture()
{
    std::fflush (stream);
    ::dup2 (savedFd, capturedFd);
    ::close (savedFd);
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
