#pragma once
// The installer's full screens: the vendor panel, the directory panel and the logo panel, with
// the title and rule lines they share, and the target-drive screen drawn over the logo.
#include "setup/console.hpp"
#include "setup/keyboard.hpp"
#include "setup/services.hpp"

#include <string>
#include <string_view>

namespace setup {

inline constexpr std::string_view title_text =
    "WENK SETUP 1.5    (C) 1993 WENK Software Group.  All Rights Reserved.   ";
static_assert(title_text.size() == 72);
inline constexpr std::size_t rule_length = 72;

// A row drawn with stand-ins for the block and line characters: '#' full block, '_' lower
// half, '^' upper half, '~' light shade, '=' double horizontal, '!' single vertical, '`' single
// horizontal, '[' ']' '{' '}' single corners (top left, top right, bottom left, bottom right).
std::string from_sketch(std::string_view sketch);

class Panels {
  public:
    Panels(Console& console, Keyboard& keyboard, Services& services);

    void title_line();
    void rule_line(int foreground);
    void vendor_panel();
    void directory_panel();
    void logo_panel();
    // The logo panel with the list of archives; the drive prompt is the main flow's.
    void target_drive_screen();

  private:
    void press_any_key_and_wipe();

    Console& console_;
    Keyboard& keyboard_;
    Services& services_;
};

} // namespace setup
