#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// Where the window asks the user for a file: the firmware image, the preset to
// upload and the file a log is saved to. The application always asks through
// the system's chooser (juce::FileChooser, modal); a test answers in its place
// for a scope with ScopedAnswer.
class FileChoice
{
public:
    enum class Purpose
    {
        open,
        save
    };

    struct Request
    {
        juce::String title;
        juce::String pattern;
        Purpose purpose = Purpose::open;
    };

    using Answer = std::function<std::optional<juce::File> (const Request&)>;

    // Shows the chooser and returns when the user has chosen (the file) or
    // cancelled (nothing). Message thread only.
    static std::optional<juce::File> ask (const Request& request);

    // Told, on the message thread, when a chooser opens and when it has
    // closed, for its lifetime. The system's chooser keeps the message loop
    // turning under it, and a quit in the meantime would leave the window
    // frozen behind a chooser that no longer answers: the application holds
    // quitting off while one is open.
    class ScopedWatch
    {
    public:
        ScopedWatch (std::function<void()> onOpen, std::function<void()> onClose);
        ~ScopedWatch();

    private:
        friend class FileChoice;
        std::function<void()> onOpen, onClose;
        ScopedWatch* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedWatch)
    };

    // Answers every request in place of the system's chooser for its lifetime.
    class ScopedAnswer
    {
    public:
        explicit ScopedAnswer (Answer answer);
        ~ScopedAnswer();

    private:
        Answer answer;
        Answer* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedAnswer)
    };
};
