/*
 * Lets a test play both sides of a headless run. On the guest side, small helpers reach the
 * keyboard and screen through BIOS interrupts, so the emulated services are exercised on the way.
 * On the host side, a script and a program go into the headless driver, which writes its trace as
 * one JSON object per line; the trace is then read back and returned with the outcome, ready to be
 * filtered by type.
 */
#pragma once
// What the driver tests share: small DOS programs that use the keyboard and the screen as real
// ones do, and a headless run of one with its trace read back.
#include "frontend/headless_driver.hpp"
#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory_map.hpp"
#include "support/program_of.hpp"
#include "support/temp_folder.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace frontend::testing {

inline constexpr std::uint8_t video_interrupt = 0x10;
inline constexpr std::uint8_t keyboard_interrupt = 0x16;
inline constexpr std::uint8_t teletype = 0x0E;
inline constexpr std::uint8_t read_key_service = 0x00;
inline constexpr std::uint8_t key_status_service = 0x01;

// The status service sets the zero flag when no key waits. It leaves a waiting key in the buffer,
// so read_key must still fetch it.
inline bool key_waiting(guest::Processor& cpu) {
    pc::Registers registers;
    registers.set_ah(key_status_service);
    cpu.interrupt(keyboard_interrupt, registers);
    return !registers.zero();
}

// Waits until there is a key. AX holds the scan code in its high byte and the character in its low
// byte.
inline std::uint16_t read_key(guest::Processor& cpu) {
    pc::Registers registers;
    registers.set_ah(read_key_service);
    cpu.interrupt(keyboard_interrupt, registers);
    return registers.ax;
}

inline void write_text(guest::Processor& cpu, std::string_view text) {
    for (char c : text) {
        // Fresh registers for each character, so nothing a call returns reaches the next one.
        pc::Registers registers;
        registers.set_ah(teletype);
        registers.set_al(std::uint8_t(c));
        cpu.interrupt(video_interrupt, registers);
    }
}

// Joins two 16-bit words, the low one first in memory: low 0005h and high 0001h give 10005h. The
// high word is widened before the shift, which would otherwise be done in a signed int.
inline std::uint32_t ticks_now(guest::Processor& cpu) {
    return std::uint32_t(cpu.peek16(pc::memory_map::bios_data_segment, pc::bda::timer_ticks)) |
           (std::uint32_t(cpu.peek16(pc::memory_map::bios_data_segment, pc::bda::timer_ticks + 2))
            << 16);
}

using wenk_test::program_of;
using wenk_test::ProgramOf;

// The trace is kept twice, as text for searching and as parsed lines. Both filters need a "type"
// in each line, since reading a missing key of a const JSON object is undefined.
struct HeadlessRun {
    RunOutcome outcome;
    std::string trace_text;
    std::vector<nlohmann::json> trace;

    std::vector<std::string> types() const {
        std::vector<std::string> list;
        for (const auto& line : trace) {
            list.push_back(line["type"]);
        }
        return list;
    }
    std::vector<nlohmann::json> of_type(std::string_view type) const {
        std::vector<nlohmann::json> lines;
        for (const auto& line : trace) {
            if (line["type"] == type) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

// Built directly and not from a command line, so the empty drive A must be added by hand.
inline RunOptions headless_options() {
    RunOptions options;
    options.driver.headless = true;
    pc::DriveSpec floppy;
    floppy.letter = 'A';
    options.machine.drives.push_back(floppy);
    options.machine.current_drive = 'A';
    return options;
}

inline std::vector<nlohmann::json> read_lines(const std::filesystem::path& path,
                                              std::string& text) {
    std::ifstream file(path);
    std::vector<nlohmann::json> lines;
    std::string line;
    while (std::getline(file, line)) {
        // Appends to the caller's text and does not clear it. A line that is not JSON throws from
        // parse.
        text += line + "\n";
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

inline HeadlessRun run_headless_with(std::string_view script,
                                     std::unique_ptr<guest::Program> program,
                                     RunOptions options = headless_options()) {
    const wenk_test::TempFolder scratch;
    // Set before load_key_script reads the options; the script and trace file replace any the
    // caller gave.
    options.driver.keys = std::string(script);
    options.driver.trace_file = scratch / "trace.jsonl";
    HeadlessRun run;
    run.outcome =
        run_headless(options, load_key_script(options), std::move(program), "A:\\TEST.EXE", "");
    run.trace = read_lines(*options.driver.trace_file, run.trace_text);
    return run;
}

} // namespace frontend::testing
