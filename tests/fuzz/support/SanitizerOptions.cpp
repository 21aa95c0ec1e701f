// The sanitizers' settings for the fuzz targets and their replays (an option
// set in the environment still wins). The suppressions name what the system
// libraries keep for the life of the process.

extern "C" const char* __asan_default_options() { return "strict_string_checks=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libX11\n"
           "leak:libasound\n"
           "leak:libfreetype\n";
}
