#pragma once
// What a program prepares to start another through function 4Bh, and what it reads of its own
// start: the counted command tail, the parameter block, the environment's NAME=value strings.
#include "guest/dos.hpp"
#include "guest/processor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace guest {

inline constexpr std::uint16_t environment_limit = 0x8000; // DOS environments are at most 32 KiB

// A count byte, the text and a carriage return, as DOS puts a tail at PSP:80h. The caller keeps
// the text within what its own buffer and the child's prefix hold.
inline void write_command_tail(Processor& cpu, FarPtr at, std::string_view tail) {
    constexpr std::uint8_t carriage_return = 0x0D;
    std::vector<std::uint8_t> counted{std::uint8_t(tail.size())};
    counted.insert(counted.end(), tail.begin(), tail.end());
    counted.push_back(carriage_return);
    cpu.write_block(at, counted);
}

// The parameter block of function 4Bh AL=00h: the environment segment (0: a copy of the
// parent's), then far pointers to the command tail and the two file control blocks.
struct ExecParameters {
    std::uint16_t environment_segment = 0;
    FarPtr command_tail;
    FarPtr first_fcb;
    FarPtr second_fcb;
};

inline void write_exec_parameters(Processor& cpu, FarPtr block, const ExecParameters& parameters) {
    const auto far_pointer = [&](std::uint16_t at, FarPtr value) {
        cpu.poke16(block.segment, std::uint16_t(block.offset + at), value.offset);
        cpu.poke16(block.segment, std::uint16_t(block.offset + at + 2), value.segment);
    };
    cpu.poke16(block.segment, std::uint16_t(block.offset + exec_block::environment),
               parameters.environment_segment);
    far_pointer(exec_block::command_tail, parameters.command_tail);
    far_pointer(exec_block::first_fcb, parameters.first_fcb);
    far_pointer(exec_block::second_fcb, parameters.second_fcb);
}

// The value of NAME in an environment block, names compared as they stand.
inline std::optional<std::string> environment_value(Processor& cpu, std::uint16_t segment,
                                                    std::string_view name) {
    std::uint16_t offset = 0;
    while (offset < environment_limit) {
        const std::string entry =
            cpu.read_asciiz(FarPtr{segment, offset}, environment_limit - offset);
        if (entry.empty()) {
            break; // the empty string that ends the block
        }
        offset = std::uint16_t(offset + entry.size() + 1);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

// The program's own path, which DOS (from 3.0) puts after the environment's strings, the empty
// one that ends them and a word count; empty when there is none.
inline std::string own_program_path(Processor& cpu, std::uint16_t psp_segment) {
    constexpr std::uint16_t string_count_bytes = 2;
    constexpr std::size_t longest_path = 128;
    const std::uint16_t segment = cpu.peek16(psp_segment, psp::environment_segment);
    std::uint16_t offset = 0;
    while (offset < environment_limit) {
        const std::string entry =
            cpu.read_asciiz(FarPtr{segment, offset}, environment_limit - offset);
        offset = std::uint16_t(offset + entry.size() + 1);
        if (entry.empty()) {
            break;
        }
    }
    if (offset >= environment_limit - string_count_bytes) {
        return {};
    }
    return cpu.read_asciiz(FarPtr{segment, std::uint16_t(offset + string_count_bytes)},
                           longest_path);
}

} // namespace guest
