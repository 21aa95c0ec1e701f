#include "FileChoice.h"

namespace
{
// The answer put in place by a ScopedAnswer; null means the system's chooser.
FileChoice::Answer* answerInUse = nullptr;

std::optional<juce::File> askSystemChooser (const FileChoice::Request& request)
{
    juce::FileChooser chooser (request.title, juce::File(), request.pattern, true, false, nullptr);

    const bool chosen = request.purpose == FileChoice::Purpose::save ? chooser.browseForFileToSave (true)
                                                                     : chooser.browseForFileToOpen (nullptr);
    if (! chosen)
        return std::nullopt;

    return chooser.getResult();
}
} // namespace

std::optional<juce::File> FileChoice::ask (const Request& request)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (answerInUse != nullptr)
        return (*answerInUse) (request);

    return askSystemChooser (request);
}

FileChoice::ScopedAnswer::ScopedAnswer (Answer a) : answer (std::move (a)), previous (answerInUse)
{
    answerInUse = &answer;
}

FileChoice::ScopedAnswer::~ScopedAnswer() { answerInUse = previous; }
