#pragma once
// The key translation tables: a sequence of rules read until one matches. Each key mode selects
// a class table (the action the run time's input routines take) and a code table (the key code
// the program sees).
#include <cstdint>
#include <span>

namespace menulib {

enum class RuleOperation : std::uint8_t {
    set_default = 1, // d: the result when no later rule matches
    single = 2,      // k, r: key k gives r
    range = 3,       // lo, hi, r: a key in lo..hi gives r
    offset = 4,      // lo, hi, a: a key in lo..hi gives key + a
    countdown = 5,   // lo, hi, r: a key in lo..hi gives r - (key - lo)
    end = 0,
};

struct TranslationRule {
    RuleOperation operation;
    std::uint16_t first;
    std::uint16_t second = 0;
    std::uint16_t third = 0;
};

using TranslationTable = std::span<const TranslationRule>;

// The result for a raw key; before any rule the default is the key itself.
std::uint16_t translate(TranslationTable table, std::uint16_t key);

// Modes 0 and 7 use the plain class table, modes 1 to 6 the editing one; all use the same codes.
TranslationTable class_table_for_mode(std::uint8_t mode);
TranslationTable code_table();

namespace key_class {
inline constexpr std::uint16_t none = 0;
inline constexpr std::uint16_t ordinary = 0x02;
inline constexpr std::uint16_t enter = 0x06;
// Classes from 80h to 87h drop the keys already waiting in the type-ahead ring.
inline constexpr std::uint16_t first_flushing = 0x80;
inline constexpr std::uint16_t last_flushing = 0x87;
} // namespace key_class

} // namespace menulib
