#pragma once
// What runs in place of a program file that holds an archive no archive program can read: it
// says why and ends.
#include "guest/program.hpp"

#include <string>
#include <string_view>

namespace pc {

class UnrunnableProgram : public guest::Program {
  public:
    // A file that holds an archive's signature but that no archive can be read from.
    static constexpr std::string_view damaged_archive =
        "this module archive is damaged; nothing can be unpacked from it";

    UnrunnableProgram(std::string dos_path, std::string_view why)
        : dos_path_(std::move(dos_path)), why_(why) {}
    std::uint8_t run(guest::ProgramContext& context) override;

    static constexpr std::uint8_t exit_code = 1;

  private:
    std::string dos_path_;
    std::string_view why_;
};

} // namespace pc
