#pragma once
// Transfers of control that leave a program from wherever it is in its code. They unwind the
// host stack: DOS catches ProgramTerminated where it started the program; the drivers catch the
// others where they started the machine.
#include <cstdint>
#include <string>

namespace pc {

// How a program ended, as interrupt 21h function 4Dh reports it in AH.
enum class TerminationType : std::uint8_t {
    normal = 0,
    control_c = 1,
    critical_error = 2,
    resident = 3
};

struct ProgramTerminated {
    std::uint8_t exit_code = 0;
    TerminationType type = TerminationType::normal;
    // What a resident program keeps of its own block, from its prefix on.
    std::uint16_t resident_paragraphs = 0;
};

// A program file whose load DOS had begun does not fit the memory it was given: the load and
// execute call fails with this DOS error (8: not enough memory), and nothing of it has run.
struct ProgramNotLoaded {
    std::uint16_t dos_error = 0;
};

// The run was stopped from outside the program: the key script is used up, the watchdog ran
// out, the user quit the terminal.
struct RunStopped {
    std::string reason;
};

// The machine as described cannot do what it was asked: a drive's current folder is not
// there, the first program does not fit in memory or its environment in DOS's limit. The
// drivers report it as a fault of the options.
struct MachineRefused {
    std::string reason;
};

// A jump to the processor's reset address FFFF:0000.
struct MachineReset {
    bool cold = true;
};

} // namespace pc
