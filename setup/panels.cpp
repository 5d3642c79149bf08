/*
 * Draws whole text screens by setting colours and writing rows at fixed positions, counted from
 * row 1 and column 1. Box drawings are kept as plain characters and translated to code page 437
 * just before they are written. The vendor and directory panels end with a key prompt and a wipe,
 * while the logo panel stays up and the target-drive screen is written over it. A colour holds
 * until the next change, so the order of the calls decides how each part looks.
 */
#include "setup/panels.hpp"

#include "setup/catalogue.hpp"
#include "setup/colours.hpp"

#include <array>

namespace setup {

using namespace colour;

namespace {
constexpr int title_row = 1;
constexpr int rule_row = 2;
constexpr int panel_column = 5;
constexpr int title_foreground = colour::yellow;
constexpr int press_key_row = 24;
constexpr std::string_view press_any_key = "Press any key to continue...";

constexpr int vendor_box_top = 4;
// With its two sides the box is 79 columns wide. A row of the drawing must have exactly 77
// characters, or the right side no longer lines up.
constexpr std::size_t vendor_box_inner = 77;
// The drawing starts on row 5, so row 11 is its seventh row, the one with the road name. Column 58
// is the 57th character of that row, a blank which the mark fills.
constexpr int vendor_mark_row = 11;
constexpr int vendor_mark_column = 58;
constexpr std::array<std::string_view, 16> vendor_drawing{
    "  #   # ##### #   # #  #        [`````````````````````````````````````````]  ",
    "  #   # #     ##  # # #         ! LAKEVIEW COUNTY                ~~~~~~~  !  ",
    "  # # # ####  # # # ##          !                              ~~~~~~~~~  !  ",
    "  # # # #     #  ## # #         ! __________                  ~~~~~~~~~~  !  ",
    "   # #  ##### #   # #  #        ! Hwy 9    ^^^^^^^_____        ~~~~~~~~~  !  ",
    "                                ! ____________________^^^^^      ~~~~~~~  !  ",
    "  S O F T W A R E   G R O U P   !  Harbour Road                   ~~~~~~  !  ",
    "                                ! Lakeview                          ~~~~  !  ",
    "  * Business accounting         {`````````````````````````````````````````}  ",
    "  * Point of sale systems           [`````]   [`````]   [`````]   [`````]    ",
    "  * Installation & training         ! === !   ! === !   ! === !   ! === !    ",
    "  * Support by telephone            {`````}   {`````}   {`````}   {`````}    ",
    "  * Custom programming              _#####_   _#####_   _#####_   _#####_    ",
    "                                                                             ",
    "  WENK Software Group  *  1200 Harbour Road, Suite 4  *  Lakeview, XX 00000  ",
    "             Sales and support:  (555) 010-0199      Fax: (555) 010-0198     ",
};

constexpr int directory_box_top = 4;
constexpr std::size_t directory_box_inner = 76;
// 38 and 37, with the divider between them, make up the inner width of 76. The divider stands in
// column 40, so the halves run from column 2 to 39 and from 41 to 77.
constexpr std::size_t directory_left_inner = 38;
constexpr std::size_t directory_right_inner = 37;
constexpr int directory_intro_row = 5;
constexpr int directory_intro_column = 4;
constexpr int directory_blank_rows = 2; // rows 5 and 6, above the double line of row 7
constexpr int directory_list_row = 8;
// Rows 8 to 18 just hold the eleven entries on the left. The bottom edge follows on row 19 and the
// shadow on row 20, so a longer list needs this row and the shadow row moved down together, or its
// last entry lands on the edge.
constexpr int directory_last_row = 18;
constexpr int directory_left_column = 4;
constexpr int directory_right_column = 43;
constexpr int directory_shadow_row = 20;
constexpr int directory_shadow_column = 2;
// Entries are written over the blanks of the finished frame. From column 4 there is room for 36
// characters before the divider; in the right half, from column 43, there is room for 35 before
// the side.
constexpr std::array<std::string_view, 11> directories_left{
    "\\WENKINV\\   (Inventory)",        "\\WENKPOS\\   (Point of Sale)",
    "\\WENKTB\\    (Time & Billing)",   "\\WENKBO\\    (BackOrders)",
    "\\WENKAP\\    (Accounts Payable)", "\\WENKPB\\    (Price Books)",
    "\\WENKQUO\\   (Quotes)",           "\\WENKAR\\    (Accounts Receivable)",
    "\\WENKGL\\    (General Ledger)",   "\\WENKPAY\\   (Payroll)",
    "\\WENKLU\\    (Database LookUp)",
};
constexpr std::array<std::string_view, 10> directories_right{
    "\\WENKEOP\\   (End of Period/Purge)",
    "\\WENKRPT\\   (Smart Reports)",
    "\\WENKMRP\\   (MRP)",
    "\\WENKPOS\\   (Rental POS)",
    "\\WENKBAR\\   (Bar Codes)",
    "\\WENK\\      (Menu, Update, Clock)",
    "\\WENKX\\     (Indexing)",
    "\\WENKLOG\\   (Shipping Log)",
    "\\WENKORD\\   (Order Entry)",
    "\\WENKMEM\\   (Membership)",
};

constexpr int logo_top = 8;
constexpr int logo_column = 2;
constexpr int logo_caption_row = 15;
constexpr std::array<std::string_view, 6> logo_letters{
    "#~    #~ #####~ ##~   #~ #~   #~", "#~    #~ #~     ###~  #~ #~  #~ ",
    "#~ #~ #~ ####~  #~##~ #~ #####~ ", "#~ #~ #~ #~     #~ ##~#~ #~  #~ ",
    "#~_##_#~ #####~ #~  ###~ #~   #~", "^^^  ^^^ ^^^^^^ ^^   ^^^ ^^  (tm)",
};

constexpr int archive_list_column = 50;
// The names run down from row 3 and the closing line is on row 20, so at most 17 names fit
// between.
constexpr int archive_list_first_row = 3;
constexpr int more_row = 20;
constexpr int more_column = 52;

char sketch_character(char stand_in) {
    switch (stand_in) {
    case '#': return cp437::full_block;
    case '_': return cp437::lower_half_block;
    case '^': return cp437::upper_half_block;
    case '~': return cp437::light_shade;
    case '=': return cp437::double_horizontal;
    case '!': return cp437::single_vertical;
    case '`': return cp437::single_horizontal;
    case '[': return cp437::single_top_left;
    case ']': return cp437::single_top_right;
    case '{': return cp437::single_bottom_left;
    case '}': return cp437::single_bottom_right;
    default: return stand_in;
    }
}
} // namespace

std::string from_sketch(std::string_view sketch) {
    std::string row;
    for (const char stand_in : sketch) {
        row.push_back(sketch_character(stand_in));
    }
    return row;
}

Panels::Panels(Console& console, Keyboard& keyboard, Services& services)
    : console_(console), keyboard_(keyboard), services_(services) {}

// Does not clear the screen. The 72 characters end in column 76, level with the end of the rule
// below.
void Panels::title_line() {
    console_.set_colours(title_foreground, black);
    console_.write_at(title_row, panel_column, title_text, LineEnd::yes);
}

// The colours stay set after the call, and directory_panel relies on that to draw its frame in the
// colour of the rule.
void Panels::rule_line(int foreground) {
    console_.set_colours(foreground, black);
    console_.write_at(rule_row, panel_column, repeated(cp437::single_horizontal, rule_length),
                      LineEnd::yes);
}

// Without a line end the cursor stays on row 24, behind the prompt. The wipe goes through Services
// straight to video memory, not through the console.
void Panels::press_any_key_and_wipe() {
    console_.set_colours(yellow + blinking, black);
    console_.write_at(press_key_row, panel_column, press_any_key, LineEnd::no);
    keyboard_.timed_key_wait();
    services_.screen_wipe(build_attribute(light_grey, black));
}

void Panels::vendor_panel() {
    title_line();
    rule_line(red);
    console_.set_colours(bright_white, blue);
    // Only the top edge is placed. Each line end takes the cursor to column 1 of the next row, so
    // the sixteen drawing rows fall on 5 to 20 and the bottom edge on 21.
    console_.locate(vendor_box_top, 1);
    console_.write(cp437::double_top_left + repeated(cp437::double_horizontal, vendor_box_inner) +
                       cp437::double_top_right,
                   LineEnd::yes);
    for (const std::string_view row : vendor_drawing) {
        console_.write(cp437::double_vertical + from_sketch(row) + cp437::double_vertical,
                       LineEnd::yes);
    }
    console_.write(cp437::double_bottom_left +
                       repeated(cp437::double_horizontal, vendor_box_inner) +
                       cp437::double_bottom_right,
                   LineEnd::yes);
    console_.set_colours(light_red + blinking, blue);
    console_.write_at(vendor_mark_row, vendor_mark_column, "*", LineEnd::yes);
    press_any_key_and_wipe();
}

void Panels::directory_panel() {
    console_.set_colours(yellow, black);
    console_.clear();
    title_line();
    rule_line(light_blue);
    // The frame goes first, still in the light blue set by rule_line, and the texts are then
    // written into its blanks. In the other order the blanks would erase them.
    const std::string side(1, cp437::full_block);
    console_.locate(directory_box_top, 1);
    console_.write(side + repeated(cp437::upper_half_block, directory_box_inner) + side,
                   LineEnd::yes);
    for (int row = 0; row < directory_blank_rows; ++row) {
        console_.write(side + repeated(' ', directory_box_inner) + side, LineEnd::yes);
    }
    // This is row 7. Its junction character is the 40th, straight above the single line that
    // divides the list rows.
    console_.write(side + repeated(cp437::double_horizontal, directory_left_inner) +
                       cp437::double_horizontal_single_down +
                       repeated(cp437::double_horizontal, directory_right_inner) + side,
                   LineEnd::yes);
    for (int row = directory_list_row; row <= directory_last_row; ++row) {
        console_.write(side + repeated(' ', directory_left_inner) + cp437::single_vertical +
                           repeated(' ', directory_right_inner) + side,
                       LineEnd::yes);
    }
    console_.write(side + repeated(cp437::lower_half_block, directory_left_inner) + side +
                       repeated(cp437::lower_half_block, directory_right_inner) + side,
                   LineEnd::yes);
    console_.write_at(directory_shadow_row, directory_shadow_column,
                      repeated(cp437::light_shade, directory_box_inner), LineEnd::yes);

    console_.set_colours(bright_white, black);
    console_.write_at(directory_intro_row, directory_intro_column,
                      "This program will create and place the WENK modules into the following",
                      LineEnd::yes);
    console_.write_at(directory_intro_row + 1, directory_intro_column,
                      "directories:", LineEnd::yes);
    console_.set_colours(yellow, black);
    int row = directory_list_row;
    for (const std::string_view entry : directories_left) {
        console_.write_at(row++, directory_left_column, entry, LineEnd::yes);
    }
    row = directory_list_row;
    for (const std::string_view entry : directories_right) {
        console_.write_at(row++, directory_right_column, entry, LineEnd::yes);
    }
    // An empty text ends the last line: the cursor goes to row 19, column 1.
    console_.write_at(directory_last_row, directory_right_column, "", LineEnd::yes);
    press_any_key_and_wipe();
}

void Panels::logo_panel() {
    console_.set_colours(light_red, black);
    console_.clear();
    int row = logo_top;
    for (const std::string_view letters : logo_letters) {
        console_.write_at(row++, logo_column, from_sketch(letters), LineEnd::yes);
    }
    console_.write_at(logo_caption_row, logo_column, "     Business Applications", LineEnd::yes);
}

// The logo must come first because logo_panel clears the screen. The heading takes rows 1 and 2,
// where other panels have the title and rule, and starts at column 50 to stay right of the logo.
void Panels::target_drive_screen() {
    logo_panel();
    console_.set_colours(yellow, black);
    console_.write_at(title_row, archive_list_column, "  Install", LineEnd::yes);
    console_.write_at(rule_row, archive_list_column, "   Files", LineEnd::yes);
    console_.set_foreground(light_green);
    for (std::size_t n = 0; n < search_positions_on_drive_screen; ++n) {
        console_.write_at(archive_list_first_row + int(n), archive_list_column,
                          std::string(source_drive) + std::string(archive_search_list[n]),
                          LineEnd::yes);
    }
    console_.write_at(more_row, more_column, "&  More!    ", LineEnd::yes);
}

} // namespace setup
