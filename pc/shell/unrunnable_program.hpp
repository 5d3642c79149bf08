#pragma once
// What runs in place of a DOS program that this machine cannot run: it says so and ends.
#include "guest/program.hpp"

#include <string>

namespace pc {

class UnrunnableProgram : public guest::Program {
  public:
    explicit UnrunnableProgram(std::string dos_path) : dos_path_(std::move(dos_path)) {}
    std::uint8_t run(guest::ProgramContext& context) override;

    static constexpr std::uint8_t exit_code = 1;

  private:
    std::string dos_path_;
};

} // namespace pc
