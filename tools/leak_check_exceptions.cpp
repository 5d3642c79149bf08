// Linked into the programs of the sanitized build only (the suppressions themselves are in
// pc/x86/core.cpp). Without the table of the exceptions used at the end of every run with a window.
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
