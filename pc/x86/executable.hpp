#pragma once
// How DOS loads a program file: an .EXE by its MZ signature (whatever the name), anything else
// as a .COM image. The .EXE header gives exactly the load module (whatever follows it in the
// file stays out), the relocations, the memory wanted beyond the module and SS:SP and CS:IP
// (Ralf Brown's interrupt list, INT 21h 4Bh; the MS-DOS Encyclopedia's .EXE header).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pc::x86 {

struct Relocation {
    std::uint16_t offset;
    std::uint16_t segment; // from the load segment
};

struct LoadPlan {
    bool exe = false;
    std::span<const std::uint8_t> module; // what lands at the load segment (PSP:0100h)
    std::vector<Relocation> relocations;
    std::uint16_t minimum_paragraphs = 0; // beyond the module
    std::uint16_t maximum_paragraphs = 0;
    std::uint16_t ss = 0, sp = 0, cs = 0, ip = 0; // from the load segment
};

// Nothing for a file DOS refuses as invalid (error 0Bh): an .EXE header or relocation table
// longer than the file, or an empty file.
std::optional<LoadPlan> plan_load(std::span<const std::uint8_t> file);

} // namespace pc::x86
