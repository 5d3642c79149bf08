#pragma once
// Runs one command line through the DOS command interpreter (function 4Bh) and waits for it:
// the program named by COMSPEC, or \COMMAND.COM, with the tail "/C " and the line. The hardware
// cursor hands the output position over to the child and back. Exit codes are not looked at.
#include "setup/console.hpp"
#include "setup/data_area.hpp"
#include "setup/failure_rule.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace setup {

inline constexpr std::string_view default_command_interpreter = "\\COMMAND.COM";
inline constexpr std::size_t longest_command_line = 124;

class CommandRunner {
  public:
    CommandRunner(guest::Processor& cpu, const DataArea& data, Console& console,
                  FailureRule& failure);

    // A command interpreter that cannot be started is a failure of the installer.
    void run(std::string_view command_line);

  private:
    std::string command_interpreter();
    void write_parameter_block();

    guest::Processor& cpu_;
    const DataArea& data_;
    Console& console_;
    FailureRule& failure_;
};

} // namespace setup
