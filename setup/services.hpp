#pragma once
// The installer's services of DOS, the BIOS and the hardware: short routines with no state of
// their own between calls, reporting only through their results.
#include "guest/dos_calls.hpp"
#include "setup/data_area.hpp"

#include <cstdint>
#include <string_view>

namespace setup {

struct DosVersion {
    std::int16_t major = 0;
    std::int16_t minor = 0;
};

enum class Readiness : std::int16_t { ready = 0, unreadable = 1, not_ready = 2, other_failure = 3 };

// Foreground 0 to 31 (16 and up blink), background 0 to 15: the text attribute byte. The blink
// flag becomes bit 7, and so does a background of 8 or more.
constexpr std::uint8_t build_attribute(int foreground, int background) {
    return std::uint8_t((background & 15) * 16 | (foreground & 16) * 8 | (foreground & 15));
}

// Timing-loop constants of the speed measurement, matched to the loops of each class.
struct SpeedLoop {
    std::uint32_t adjusts_per_pass;
    std::uint16_t constant;
};
inline constexpr std::uint32_t speed_loop_passes = 65536;
inline constexpr std::uint16_t highest_speed_factor = 255;

// ((K / ticks) + 50) / 100, unsigned and truncating; 0 when the loop took no tick or K is not
// above the ticks; held in 8 bits, where a larger result counts as the largest.
std::uint16_t speed_factor_from(std::uint16_t constant, std::uint16_t elapsed_ticks);

class Services {
  public:
    Services(guest::Processor& cpu, const DataArea& data);

    Readiness readiness_test(std::string_view drive);
    std::uint16_t speed_measurement(int processor_class);
    // Free bytes, or -1 when DOS does not have the drive.
    std::int32_t free_space(std::string_view drive);
    bool file_test(std::string_view path);
    void screen_wipe(std::uint8_t attribute);
    DosVersion dos_version();
    // True when DOS made the directory.
    bool make_directory(std::string_view path);
    int processor_class();

  private:
    std::uint8_t open_mode_for_reading();
    std::uint16_t bios_word(std::uint16_t offset);
    std::uint8_t bios_byte(std::uint16_t offset);

    guest::Processor& cpu_;
    guest::Dos dos_;
    const DataArea& data_;
};

// The DOS drive number of a drive string: its first character AND 1Fh, 0 (current) when empty.
std::uint8_t dos_drive_number(std::string_view drive);

} // namespace setup
