#pragma once
// Offsets of the BIOS data area at segment 40h (IBM PC/AT Technical Reference; Ralf Brown's
// interrupt list, MEMORY.LST).
#include <cstdint>

namespace guest::bda {

inline constexpr std::uint16_t serial_port_addresses = 0x00;  // 4 words
inline constexpr std::uint16_t printer_port_addresses = 0x08; // 3 words
inline constexpr std::uint16_t equipment_word = 0x10;
inline constexpr std::uint16_t memory_size_kb = 0x13;
inline constexpr std::uint16_t keyboard_flags = 0x17; // shift, Ctrl, Alt, locks, Insert (bit 7)
inline constexpr std::uint16_t keyboard_flags_2 = 0x18;
inline constexpr std::uint16_t keyboard_buffer_head = 0x1A;
inline constexpr std::uint16_t keyboard_buffer_tail = 0x1C;
inline constexpr std::uint16_t keyboard_buffer = 0x1E; // 16 words by default
inline constexpr std::uint16_t video_mode = 0x49;
inline constexpr std::uint16_t video_columns = 0x4A;
inline constexpr std::uint16_t video_regen_size = 0x4C;
inline constexpr std::uint16_t video_page_offset = 0x4E;
inline constexpr std::uint16_t cursor_positions = 0x50; // 8 words, column low, row high
inline constexpr std::uint16_t cursor_shape = 0x60;     // end line low, start line high
inline constexpr std::uint16_t active_page = 0x62;
inline constexpr std::uint16_t crtc_port = 0x63;
inline constexpr std::uint16_t crt_mode_register = 0x65;
inline constexpr std::uint16_t crt_palette_register = 0x66;
inline constexpr std::uint16_t timer_ticks = 0x6C; // doubleword
inline constexpr std::uint16_t timer_midnight_flag = 0x70;
inline constexpr std::uint16_t break_flag = 0x71;
inline constexpr std::uint16_t reset_flag = 0x72;
inline constexpr std::uint16_t keyboard_buffer_start = 0x80;
inline constexpr std::uint16_t keyboard_buffer_end = 0x82;
inline constexpr std::uint16_t video_rows_minus_one = 0x84;
inline constexpr std::uint16_t character_height = 0x85; // word
inline constexpr std::uint16_t ega_information = 0x87;  // bit 0: cursor emulation off
inline constexpr std::uint16_t ega_switches = 0x88;
inline constexpr std::uint16_t vga_flags = 0x89;
inline constexpr std::uint16_t keyboard_flags_3 = 0x96; // bit 4: enhanced keyboard

namespace keyboard_flag {
inline constexpr std::uint8_t right_shift = 0x01;
inline constexpr std::uint8_t left_shift = 0x02;
inline constexpr std::uint8_t ctrl = 0x04;
inline constexpr std::uint8_t alt = 0x08;
inline constexpr std::uint8_t scroll_lock = 0x10;
inline constexpr std::uint8_t num_lock = 0x20;
inline constexpr std::uint8_t caps_lock = 0x40;
inline constexpr std::uint8_t insert = 0x80;
} // namespace keyboard_flag

// Ticks from midnight to midnight: 1,193,182 Hz / 65,536 over 24 hours.
inline constexpr std::uint32_t ticks_per_day = 0x1800B0;

} // namespace guest::bda
