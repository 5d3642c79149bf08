#include "menulib/terminal/key_translation.hpp"

#include <array>

namespace menulib {

namespace {
using enum RuleOperation;

// Extended keys are 256 + their scan code.
constexpr std::uint16_t extended(std::uint16_t scan_code) {
    return std::uint16_t(0x100 + scan_code);
}

constexpr std::uint16_t minus(int value) {
    return std::uint16_t(value);
}

constexpr std::array plain_classes{
    TranslationRule{set_default, 0x02},
    TranslationRule{single, 0x13, 0x81},           // Ctrl-S
    TranslationRule{single, extended(0x20), 0x83}, // Alt-D
    TranslationRule{single, extended(0x2E), 0x80}, // Alt-C
    TranslationRule{end, 0},
};

constexpr std::array editing_classes{
    TranslationRule{set_default, 0x01},
    TranslationRule{single, 0x01, 0x0C},
    TranslationRule{single, 0x02, 0x24},
    TranslationRule{single, 0x03, 0x21},
    TranslationRule{single, 0x04, 0x08},
    TranslationRule{single, 0x05, 0x0F},
    TranslationRule{single, 0x06, 0x0D},
    TranslationRule{single, 0x07, 0x04},
    TranslationRule{single, 0x08, 0x03}, // backspace
    TranslationRule{single, 0x09, 0x25}, // Tab
    TranslationRule{single, 0x0A, 0x10},
    TranslationRule{single, 0x0D, 0x06}, // Enter
    TranslationRule{single, 0x12, 0x20},
    TranslationRule{single, 0x13, 0x07},
    TranslationRule{single, 0x14, 0x0B},
    TranslationRule{single, 0x15, 0x05},
    TranslationRule{single, 0x16, 0x15},
    TranslationRule{single, 0x17, 0x13},
    TranslationRule{single, 0x18, 0x10},
    TranslationRule{single, 0x19, 0x0E},
    TranslationRule{single, 0x1B, 0x14}, // Esc
    TranslationRule{range, 0x20, 0xFF, 0x02},
    TranslationRule{single, extended(0x20), 0x83},                         // Alt-D
    TranslationRule{single, extended(0x2E), 0x80},                         // Alt-C
    TranslationRule{offset, extended(0x3B), extended(0x44), minus(-0xB2)}, // F1 to F10
    TranslationRule{offset, extended(0x54), extended(0x71), minus(-0xC1)}, // shifted, Ctrl, Alt
    TranslationRule{offset, extended(0x85), extended(0x8C), minus(-0xD4)}, // F11, F12 and forms
    TranslationRule{single, extended(0x47), 0x09},                         // Home
    TranslationRule{single, extended(0x48), 0x0F},                         // Up
    TranslationRule{single, extended(0x49), 0x20},                         // PgUp
    TranslationRule{single, extended(0x4B), 0x07},                         // Left
    TranslationRule{single, extended(0x4D), 0x08},                         // Right
    TranslationRule{single, extended(0x4F), 0x0A},                         // End
    TranslationRule{single, extended(0x50), 0x10},                         // Down
    TranslationRule{single, extended(0x51), 0x21},                         // PgDn
    TranslationRule{single, extended(0x52), 0x15},                         // Ins
    TranslationRule{single, extended(0x53), 0x04},                         // Del
    TranslationRule{single, extended(0x73), 0x0C},                         // Ctrl-Left
    TranslationRule{single, extended(0x74), 0x0D},                         // Ctrl-Right
    TranslationRule{single, extended(0x83), 0x0D},
    TranslationRule{single, extended(0x75), 0x12}, // Ctrl-End
    TranslationRule{single, extended(0x76), 0x23}, // Ctrl-PgDn
    TranslationRule{single, extended(0x77), 0x11}, // Ctrl-Home
    TranslationRule{single, extended(0x84), 0x22}, // Ctrl-PgUp
    TranslationRule{end, 0},
};

constexpr std::array codes{
    TranslationRule{single, extended(0x3B), 28},                            // F1
    TranslationRule{countdown, extended(0x3C), extended(0x44), minus(-1)},  // F2 to F10
    TranslationRule{countdown, extended(0x54), extended(0x71), minus(-10)}, // shifted, Ctrl, Alt
    TranslationRule{countdown, extended(0x85), extended(0x8C), minus(-40)}, // F11, F12, forms
    TranslationRule{single, extended(0x47), 1},                             // Home
    TranslationRule{single, extended(0x48), 5},                             // Up
    TranslationRule{single, extended(0x49), 18},                            // PgUp
    TranslationRule{single, extended(0x4B), 19},                            // Left
    TranslationRule{single, extended(0x4D), 4},                             // Right
    TranslationRule{single, extended(0x4F), 6},                             // End
    TranslationRule{single, extended(0x50), 24},                            // Down
    TranslationRule{single, extended(0x51), 3},                             // PgDn
    TranslationRule{single, extended(0x52), 22},                            // Ins
    TranslationRule{single, extended(0x53), 7},                             // Del
    TranslationRule{single, extended(0x73), 26},                            // Ctrl-Left
    TranslationRule{single, extended(0x74), 2},                             // Ctrl-Right
    TranslationRule{single, extended(0x75), 23},                            // Ctrl-End
    TranslationRule{single, extended(0x76), 30},                            // Ctrl-PgDn
    TranslationRule{single, extended(0x77), 29},                            // Ctrl-Home
    TranslationRule{single, extended(0x84), 31},                            // Ctrl-PgUp
    TranslationRule{end, 0},
};

constexpr std::uint8_t last_editing_mode = 6;
} // namespace

std::uint16_t translate(TranslationTable table, std::uint16_t key) {
    std::uint16_t result = key;
    for (const TranslationRule& rule : table) {
        const bool in_range = key >= rule.first && key <= rule.second;
        switch (rule.operation) {
        case set_default: result = rule.first; break;
        case single:
            if (key == rule.first) {
                return rule.second;
            }
            break;
        case range:
            if (in_range) {
                return rule.third;
            }
            break;
        case offset:
            if (in_range) {
                return std::uint16_t(key + rule.third);
            }
            break;
        case countdown:
            if (in_range) {
                return std::uint16_t(rule.third - (key - rule.first));
            }
            break;
        default: return result;
        }
    }
    return result;
}

TranslationTable class_table_for_mode(std::uint8_t mode) {
    if (mode >= 1 && mode <= last_editing_mode) {
        return editing_classes;
    }
    return plain_classes;
}

TranslationTable code_table() {
    return codes;
}

} // namespace menulib
