#pragma once
// A machine for x86 programs: drive A: without a disk, drive C: on a host folder of the test's own,
// programs assembled from nasm source into it, and a parent program of ours that runs them through
// 4B00h and reads their exit status through 4Dh.
#include "dos/dos_test_support.hpp"
#include "support/child_process.hpp"

#include <fstream>
#include <memory>
#include <string>

namespace x86_test {

using namespace dos_test;

class X86Machine {
  public:
    X86Machine() { fs::create_directories(drive_c()); }

    fs::path drive_c() const { return host.path() / "c"; }

    pc::Machine& machine() {
        if (!machine_) {
            pc::MachineConfig config;
            config.mouse = mouse;
            config.drives.push_back(floppy_drive('A'));
            config.drives.push_back(fixed_drive('C', drive_c()));
            config.current_drive = 'C';
            config.fast_disks = true;
            config.module_archive_names = module_archive_names;
            config.named_programs = named_programs;
            machine_ = std::make_unique<pc::Machine>(config);
        }
        return *machine_;
    }

    // Assembles `source` (nasm, flat binary) into C:\`name`.
    void assemble(const std::string& name, const std::string& source) {
        const fs::path listing = host.path() / (name + ".asm");
        std::ofstream(listing) << source;
        const int status = wenk_test::run_child(
            {"/usr/bin/nasm", "-f", "bin", "-o", (drive_c() / name).string(), listing.string()},
            {.output = std::nullopt, .errors = host.path() / "nasm.log"});
        ASSERT_EQ(status, 0) << "nasm failed on " << name;
    }

    struct Outcome {
        bool started = false; // 4B00h succeeded
        std::uint16_t error = 0;
        std::uint8_t exit_code = 0;
        std::uint8_t type = 0; // 4Dh's AH
    };
    // Runs C:\`name` with `tail` from a program of ours, `before` and `after` around it.
    Outcome exec(const std::string& name, const std::string& tail = "",
                 std::function<void(Calls&)> before = {}, std::function<void(Calls&)> after = {}) {
        Outcome outcome;
        dos_test::run(machine(), [&](Calls& calls) {
            calls.shrink_to(0x1000);
            if (before) {
                before(calls);
            }
            const auto answer = calls.exec("C:\\" + name, tail.empty() ? "" : " " + tail);
            outcome.started = !answer.failed;
            outcome.error = answer.failed ? answer.ax : 0;
            const pc::Registers status = calls.dos(0x4D);
            outcome.exit_code = status.al();
            outcome.type = status.ah();
            if (after) {
                after(calls);
            }
        });
        return outcome;
    }

    // What programs wrote to the screen through DOS, as text rows.
    std::string screen() {
        std::string text;
        for (std::uint16_t row = 0; row < 25; ++row) {
            std::string line;
            for (std::uint16_t column = 0; column < 80; ++column) {
                const auto c = machine().memory().read8(
                    pc::FarPtr{0xB800, std::uint16_t((row * 80 + column) * 2)});
                line.push_back(c == 0 ? ' ' : char(c));
            }
            line.erase(line.find_last_not_of(' ') + 1);
            if (!line.empty()) {
                text += line + "\n";
            }
        }
        return text;
    }

    TempFolder host;
    bool mouse = false;
    std::optional<std::vector<std::string>> module_archive_names;
    std::vector<pc::NamedProgram> named_programs;

  private:
    std::unique_ptr<pc::Machine> machine_;
};

class X86Test : public ::testing::Test, public X86Machine {};

} // namespace x86_test
