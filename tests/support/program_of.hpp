#pragma once
// A program whose code is a function, for tests and fuzz targets that need only one.
#include "guest/program.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace wenk_test {

class ProgramOf : public guest::Program {
  public:
    explicit ProgramOf(std::function<std::uint8_t(guest::ProgramContext&)> code)
        : code_(std::move(code)) {}
    std::uint8_t run(guest::ProgramContext& context) override { return code_(context); }

  private:
    std::function<std::uint8_t(guest::ProgramContext&)> code_;
};

inline std::unique_ptr<guest::Program>
program_of(std::function<std::uint8_t(guest::ProgramContext&)> code) {
    return std::make_unique<ProgramOf>(std::move(code));
}

} // namespace wenk_test
