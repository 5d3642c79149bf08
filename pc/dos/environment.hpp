#pragma once
// Environment blocks: NAME=VALUE strings, each ended by a zero byte, then an empty string, then
// (from DOS 3) a word 0001h and the path of the program the block belongs to.
#include "pc/board/machine_config.hpp"
#include "pc/core/memory.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc::dos {

// DOS refuses environments of more than 32 KiB (error 0Ah).
inline constexpr std::size_t largest_environment = 0x8000;

using Variables = std::vector<std::pair<std::string, std::string>>;

// COMSPEC=C:\COMMAND.COM, PATH=C:\, PROMPT=$P$G, then the description's settings (names in upper
// case, replacing one of the same name) and removals.
Variables startup_environment(const MachineConfig& config);
// The strings of a block, each with its zero byte, and the empty string that ends them.
std::string environment_strings(const Variables& variables);
// The strings of the block at `segment`, as environment_strings gives them; nothing when no
// empty string ends them within 32 KiB.
std::optional<std::string> read_environment_strings(const Memory& memory, std::uint16_t segment);
// Bytes a block needs for these strings and the program path after them.
std::size_t environment_size(std::string_view strings, std::string_view program_path);
void write_environment(Memory& memory, std::uint16_t segment, std::string_view strings,
                       std::string_view program_path);
// The value of a variable in the block at `segment`.
std::optional<std::string> environment_variable(const Memory& memory, std::uint16_t segment,
                                                std::string_view name);

} // namespace pc::dos
