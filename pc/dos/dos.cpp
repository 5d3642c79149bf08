#include "pc/dos/dos.hpp"

namespace pc {

Dos::Dos(Board& board) {
    (void)board;
}

std::uint8_t Dos::run_root(std::unique_ptr<Program> program, std::string_view dos_path,
                           std::string_view command_tail) {
    (void)program;
    (void)dos_path;
    (void)command_tail;
    return 0;
}

} // namespace pc
