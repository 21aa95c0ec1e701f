#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

// The sanitizers' settings for every test program, however it is started (an
// option set in the environment still wins). The suppressions name what the
// system libraries keep for the life of the process, and the one unguarded read
// the framework's progress window makes by design: its bar reads the progress
// value the job's worker sets. ThreadSanitizer keeps the longest history it
// can: with a shorter one, the stack of a report's earlier access (that read,
// on a busy machine) is often lost, and the suppression cannot match it.
extern "C" const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=0:strict_string_checks=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:history_size=7"; }

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libX11\n"
           "leak:libasound\n"
           "leak:libfreetype\n";
}

extern "C" const char* __tsan_default_suppressions() { return "race:juce::ProgressBar::timerCallback\n"; }

// Every test program runs with the framework initialised and this thread as its
// message thread, as the application's own main thread is. It also counts as a
// standalone application, as the real one does: the framework then installs its
// own X error handlers (a bare Xvfb without a window manager lacks some atoms,
// which the default handler would treat as fatal) and lets a test create the
// application object.
int main (int argc, char** argv)
{
    // The framework loads the X library itself and unloads it at shutdown; the
    // tables X keeps for a window's title would then be reported as leaks from
    // an unnamed module, out of reach of the suppressions. Keeping the library
    // loaded to the end leaves them named.
    dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE);

    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
