#pragma once
// The disk prompt screen (logo, title, the computer picture with its lights) and the disk
// animation: a floppy disk climbing towards the computer while the words of the row 18 text
// light up one by one in random colours.
#include "setup/console.hpp"
#include "setup/panels.hpp"
#include "setup/random.hpp"

namespace setup {

// Passes of the animation's pause loop: speed factor x 7002 / 275, in single precision.
float delay_count(std::uint16_t speed_factor);

class DiskPrompt {
  public:
    DiskPrompt(guest::Processor& cpu, Console& console, Panels& panels, Random& random);

    void draw_screen();
    void animation_cycle(float delay);

  private:
    void draw_computer();
    void draw_lights();
    void draw_floppy(int row, int column);
    void erase_floppy(int row, int column);

    guest::Processor& cpu_;
    Console& console_;
    Panels& panels_;
    Random& random_;
};

} // namespace setup
