#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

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
