/*
 * Turns numbers into fixed-width text. Both formatters build the digits first and leave the
 * padding, or the overflow sign, to one shared helper.
 */
#include "setup/number_format.hpp"

#include <cstdio>
#include <cstdlib>

namespace setup {

namespace {
constexpr std::size_t version_width = 6;
constexpr std::size_t byte_count_width = 15;
constexpr std::size_t digits_per_group = 3;
constexpr char overflow_sign = '%';

// Text over the width is never cut: 100.000 has seven characters for six positions and comes out
// as %100.000.
std::string right_aligned(std::string text, std::size_t width) {
    if (text.size() > width) {
        return overflow_sign + text;
    }
    return std::string(width - text.size(), ' ') + text;
}
} // namespace

std::string format_version(float version) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.3f", double(version));
    return right_aligned(digits, version_width);
}

std::string format_byte_count(std::int32_t bytes) {
    // Widened to 64 bits first, because the magnitude of the lowest 32-bit value does not fit in
    // 32 bits.
    const std::string digits = std::to_string(std::llabs(std::int64_t(bytes)));
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come make whole groups: 1234567 gets one
        // before the 2 (six left) and one before the 5 (three left).
        if (i > 0 && (digits.size() - i) % digits_per_group == 0) {
            grouped.push_back(',');
        }
        grouped.push_back(digits[i]);
    }
    return right_aligned(bytes < 0 ? "-" + grouped : grouped, byte_count_width);
}

} // namespace setup
