#pragma once
#include "pc/core/board.hpp"
#include "pc/dos/program.hpp"

#include <memory>
#include <string_view>

namespace pc {

class Dos {
  public:
    explicit Dos(Board& board);
    // Starts the first program, as the command interpreter of a booted machine would.
    std::uint8_t run_root(std::unique_ptr<Program> program, std::string_view dos_path,
                          std::string_view command_tail);
};

} // namespace pc
