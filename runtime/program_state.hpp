#pragma once
// What the run time keeps of the program beside its variables and settings: the exit code it
// asked for, where the printer head stands, and what the last READ left.
#include <cstdint>

namespace runtime {

struct PrinterPosition {
    int row = 0;
    int column = 0;
};

struct ProgramState {
    // ERRORLEVEL(n): the exit code of a program that ends without an error.
    std::uint8_t error_level = 0;
    PrinterPosition printer;
    // READEXIT(.T.): Up on the first field and Down on the last end a READ.
    bool read_exit = false;
    // UPDATED(): whether the last READ changed a field.
    bool updated = false;
};

} // namespace runtime
