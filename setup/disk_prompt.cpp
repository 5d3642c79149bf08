/*
 * Draws the screen that asks for a disk and runs its animation, in which a floppy climbs in seven
 * steps from the lower middle of the screen to just below the pictured computer's drive.
 * draw_screen is meant to come first, since animation_cycle repaints parts of what it drew: the
 * three lamps and the words of the prompt. At a step the word lights up as the floppy appears, and
 * a counting loop holds both for as long as the caller's delay says.
 */
#include "setup/disk_prompt.hpp"

#include "setup/colours.hpp"

#include <array>
#include <string>

namespace setup {

using namespace colour;

namespace {

constexpr int computer_top = 9;
constexpr int computer_column = 55;
// The picture's column 55, its indent of 3 and one frame character lead to 59; a move of the
// picture must move this and the lamp and drive columns too.
constexpr int computer_screen_column = 59;
constexpr int lights_row = 15;
constexpr std::array<std::string_view, 3> computer_screen_texts{"    WENK     ", "    SETUP    ",
                                                                "   Ver 1.5   "};
constexpr std::size_t computer_screen_width = 13;
constexpr std::size_t computer_base_width = 21;
constexpr std::size_t computer_indent = 3;
constexpr std::size_t keyboard_edge_width = 4;
constexpr std::size_t lamp_count = 3;
constexpr std::size_t drive_bay_width = 9;
constexpr std::size_t drive_slot_half = 3;
// On row 15 the picture has one block, three lamps and nine blocks before the slot, so the slot
// starts at 55 + 13 = 68 and its middle is at 71.
constexpr int drive_light_column = 68;
constexpr int power_light_column = 71;

constexpr int prompt_row = 18;
constexpr int prompt_marker_column = 4;
constexpr int prompt_column = 5;
constexpr int press_key_row = 19;

// The conversion to int cuts off the fraction: draws from 0 to 1 give word colours 0 to 14 and,
// with the 9 added, lamp colours 9 to 12.
constexpr float word_colour_span = 14.9f;
constexpr float light_colour_span = 3.9f;
constexpr float light_colour_lowest = 9.0f;
constexpr std::array<int, lamp_count> light_columns{56, 57, 58};
constexpr int floppy_start_column = 40;
constexpr int floppy_column_step = 4;
constexpr std::size_t floppy_width = 7;
constexpr std::size_t floppy_inner_width = floppy_width - 2;
constexpr int floppy_rows = 3;

struct Word {
    int row; // the floppy picture's row for this step
    int column;
    std::string_view text;
};
// The columns are where the words stand in the prompt that draw_screen writes from column 5, a
// blank first, so Place is at 6 and Disk at 19. A change to that text must be followed here.
constexpr std::array<Word, 7> prompt_words{{
    {23, 6, "Place"},
    {22, 12, "a"},
    {21, 14, "WENK"},
    {20, 19, "Disk"},
    {19, 24, "into"},
    {18, 29, "Drive"},
    {17, 35, "A:"},
}};

constexpr float delay_numerator = 7002.0f;
constexpr float delay_denominator = 275.0f;

std::string framed(std::string_view inside) {
    return cp437::full_block + std::string(inside) + cp437::full_block;
}

// The slot of the picture's disk drive, with its light in the middle.
std::string drive_slot() {
    return repeated(cp437::single_horizontal, drive_slot_half) + cp437::small_square +
           repeated(cp437::single_horizontal, drive_slot_half);
}
} // namespace

float delay_count(std::uint16_t speed_factor) {
    // A factor of 100 gives about 2546 turns; animation_cycle drops the fraction.
    return float(speed_factor) * delay_numerator / delay_denominator;
}

DiskPrompt::DiskPrompt(guest::Processor& cpu, Console& console, Panels& panels, Random& random)
    : cpu_(cpu), console_(console), panels_(panels), random_(random) {}

void DiskPrompt::draw_screen() {
    panels_.logo_panel();
    panels_.title_line();
    panels_.rule_line(green);
    draw_computer();
    // Comes after the computer, whose grey picture would otherwise cover the lamps and the drive
    // slot.
    draw_lights();
    console_.set_colours(blinking_dark_grey, black);
    console_.write_at(prompt_row, prompt_marker_column, std::string(1, cp437::small_square),
                      LineEnd::yes);
    console_.set_colours(bright_white, blue);
    console_.write_at(prompt_row, prompt_column, " Place a WENK Disk into Drive A: ", LineEnd::yes);
    console_.set_colours(red, black);
    console_.write_at(press_key_row, prompt_column, " Press any key when ready to start...",
                      LineEnd::yes);
}

void DiskPrompt::draw_computer() {
    const std::string indent(computer_indent, ' ');
    std::string keyboard_front = repeated(cp437::lower_half_block, keyboard_edge_width);
    // Thirteen characters, a full block first and last, make up the 21 of the base together with
    // the two edges of 4.
    for (std::size_t i = 0; i < computer_screen_width; ++i) {
        keyboard_front.push_back(i % 2 == 0 ? cp437::full_block : cp437::lower_half_block);
    }
    keyboard_front += repeated(cp437::lower_half_block, keyboard_edge_width);
    const std::array<std::string, 8> picture{
        indent + repeated(cp437::lower_half_block, computer_screen_width + 2),
        indent + framed(computer_screen_texts[0]),
        indent + framed(computer_screen_texts[1]),
        indent + framed(computer_screen_texts[2]),
        indent + framed(repeated(cp437::lower_half_block, computer_screen_width)),
        keyboard_front,
        cp437::full_block + repeated(cp437::small_square, lamp_count) +
            repeated(cp437::full_block, drive_bay_width) + drive_slot() + cp437::full_block,
        repeated(cp437::full_block, computer_base_width),
    };
    console_.set_colours(light_grey, black);
    int row = computer_top;
    for (const std::string& line : picture) {
        console_.write_at(row++, computer_column, line, LineEnd::yes);
    }
    // The picture's screen in colour.
    console_.set_colours(yellow, blue);
    row = computer_top + 1;
    for (const std::string_view text : computer_screen_texts) {
        console_.write_at(row++, computer_screen_column, text, LineEnd::yes);
    }
    // The loop has left row at 13, the lower edge of the pictured screen.
    console_.set_colours(light_grey, blue);
    console_.write_at(row, computer_screen_column,
                      repeated(cp437::lower_half_block, computer_screen_width), LineEnd::yes);
}

void DiskPrompt::draw_lights() {
    const std::string light(1, cp437::small_square);
    const std::array<int, lamp_count> light_colours{light_red, light_green, light_red};
    for (std::size_t i = 0; i < light_columns.size(); ++i) {
        console_.set_colours(light_colours[i], black);
        console_.write_at(lights_row, light_columns[i], light, LineEnd::yes);
    }
    // The slot is drawn whole in white, then its middle cell again, blinking.
    console_.set_colours(bright_white, black);
    console_.write_at(lights_row, drive_light_column, drive_slot(), LineEnd::yes);
    console_.set_colours(blinking_bright_white, black);
    console_.write_at(lights_row, power_light_column, light, LineEnd::yes);
}

void DiskPrompt::animation_cycle(float delay) {
    const std::string light(1, cp437::small_square);
    for (const int column : light_columns) {
        console_.set_colours(int(random_.next() * light_colour_span + light_colour_lowest), black);
        console_.write_at(lights_row, column, light, LineEnd::yes);
    }
    // The step is added before drawing, so the floppy stands at columns 44 to 68 and ends right
    // under the drive slot.
    int column = floppy_start_column;
    for (const Word& word : prompt_words) {
        column += floppy_column_step;
        console_.set_colours(light_grey, black);
        draw_floppy(word.row, column);
        console_.set_colours(int(random_.next() * word_colour_span), blue);
        console_.write_at(prompt_row, word.column, word.text, LineEnd::yes);
        // The erasing blanks take the colours in force, so without the change back to black they
        // would leave a blue patch.
        console_.set_colours(light_grey, black);
        cpu_.run_counting_loop(std::uint32_t(delay));
        erase_floppy(word.row, column);
        console_.set_colours(bright_white, blue);
        console_.write_at(prompt_row, word.column, word.text, LineEnd::yes);
    }
}

// The lines are not ended: the first step reaches row 25, and ending a line on row 24 or 25 would
// scroll the screen. The caller sets the colours.
void DiskPrompt::draw_floppy(int row, int column) {
    console_.write_at(row, column,
                      std::string{cp437::single_top_left, cp437::single_horizontal,
                                  cp437::single_horizontal, cp437::single_horizontal_double_down,
                                  cp437::single_horizontal, cp437::single_horizontal,
                                  cp437::single_top_right},
                      LineEnd::no);
    console_.write_at(row + 1, column,
                      cp437::single_vertical + std::string("  o  ") + cp437::single_vertical,
                      LineEnd::no);
    console_.write_at(row + 2, column,
                      cp437::single_bottom_left +
                          repeated(cp437::single_horizontal, floppy_inner_width) +
                          cp437::single_bottom_right,
                      LineEnd::no);
}

// Must cover what draw_floppy drew, 7 columns by 3 rows.
void DiskPrompt::erase_floppy(int row, int column) {
    const std::string blanks(floppy_width, ' ');
    for (int line = 0; line < floppy_rows; ++line) {
        console_.write_at(row + line, column, blanks, LineEnd::no);
    }
}

} // namespace setup
