// Linked into the programs of the sanitized build only. The leak check passes over what system
// libraries keep until the process ends: libdbus, which SDL's video opens (for the screen saver
// and the input methods) and whose allocations only dbus_shutdown() would free, which SDL does
// not call.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

// Without the table of the exceptions used at the end of every run with a window.
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
