#pragma once
// Numbers as the installer's formatted output shows them: a field of digit positions, a number
// too wide for it shown whole after a "%" sign.
#include <cstdint>
#include <string>

namespace setup {

// "##.###": two integer positions, a point and three decimals (3.3 shows as " 3.300").
std::string format_version(float version);
// "###,###,###,###": right-aligned in 15 positions with commas between groups of three digits.
std::string format_byte_count(std::int32_t bytes);

} // namespace setup
