#include "FileChoice.h"

namespace
{
// The answer put in place by a ScopedAnswer; null means the system's chooser.
FileChoice::Answer* answerInUse = nullptr;

// The watch put in place by a ScopedWatch; null when nobody watches.
FileChoice::ScopedWatch* watchInUse = nullptr;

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

    // The watch that heard of the opening hears of the closing, if it is still there.
    const auto* watch = watchInUse;

    if (watch != nullptr && watch->onOpen != nullptr)
        watch->onOpen();

    auto chosen = answerInUse != nullptr ? (*answerInUse) (request) : askSystemChooser (request);

    if (watch != nullptr && watch == watchInUse && watch->onClose != nullptr)
        watch->onClose();

    return chosen;
}

FileChoice::ScopedWatch::ScopedWatch (std::function<void()> open, std::function<void()> close)
    : onOpen (std::move (open)), onClose (std::move (close)), previous (watchInUse)
{
    watchInUse = this;
}

FileChoice::ScopedWatch::~ScopedWatch() { watchInUse = previous; }

FileChoice::ScopedAnswer::ScopedAnswer (Answer a) : answer (std::move (a)), previous (answerInUse)
{
    answerInUse = &answer;
}

FileChoice::ScopedAnswer::~ScopedAnswer() { answerInUse = previous; }
