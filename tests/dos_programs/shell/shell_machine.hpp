#pragma once
// A machine for the command interpreter: fixed drives A: and C: (the current one) on host
// folders of their own, the interpreter run as the installer runs it ("/C" and one command
// line), and the text screen it leaves.
#include "dos/dos_test_support.hpp"
#include "dos_programs/shell/command_interpreter.hpp"
#include "pc/machine/machine.hpp"

#include <memory>
#include <optional>
#include <string>

namespace dos_test {

class ShellTest : public ::testing::Test {
  protected:
    ShellTest() {
        fs::create_directories(drive_a());
        fs::create_directories(drive_c());
    }

    fs::path drive_a() const { return host / "a"; }
    fs::path drive_c() const { return host / "c"; }

    // Built at the first use; `c_free_bytes` limits the room on C:.
    pc::Machine& machine(std::optional<std::uint64_t> c_free_bytes = std::nullopt) {
        if (!machine_) {
            pc::MachineConfig config;
            config.mouse = false;
            config.drives.push_back(fixed_drive('A', drive_a()));
            pc::DriveSpec c = fixed_drive('C', drive_c());
            c.free_bytes = c_free_bytes;
            config.drives.push_back(c);
            config.current_drive = 'C';
            config.fast_disks = fast_disks;
            machine_ = std::make_unique<pc::Machine>(config);
        }
        return *machine_;
    }

    // Runs one command line and gives the screen it leaves.
    std::string run(const std::string& command) {
        machine().run(std::make_unique<pc::CommandInterpreter>(), "C:\\COMMAND.COM",
                      " /C " + command);
        return screen();
    }

    // The colour text screen as text, one line a row, blanks at the end of a row cut.
    std::string screen() {
        constexpr std::uint16_t columns = 80;
        constexpr std::uint16_t rows = 25;
        std::string text;
        for (std::uint16_t row = 0; row < rows; ++row) {
            std::string line;
            for (std::uint16_t column = 0; column < columns; ++column) {
                const pc::FarPtr at{pc::memory_map::colour_video_segment,
                                    std::uint16_t((row * columns + column) * 2)};
                const auto character = machine().memory().read8(at);
                line.push_back(character == 0 ? ' ' : char(character));
            }
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + "\n";
        }
        return text;
    }
    // The next use builds a machine afresh.
    void forget_machine() { machine_.reset(); }

    TempFolder host;
    bool fast_disks = false; // for the machine built next

  private:
    std::unique_ptr<pc::Machine> machine_;
};

} // namespace dos_test
