#pragma once
// What the form engines (READ, MENU TO, ACHOICE, ALERT) share: the key codes they act on (the
// language's inkey.ch), their key wait, which runs hot-key procedures as the run time's key
// waits do, and output at a place in one of the colours of the colour setting.
#include <cstdint>
#include <string_view>

namespace runtime {

class Runtime;

namespace key_code {
inline constexpr std::int16_t home = 1;
inline constexpr std::int16_t ctrl_right = 2;
inline constexpr std::int16_t page_down = 3;
inline constexpr std::int16_t right = 4;
inline constexpr std::int16_t up = 5;
inline constexpr std::int16_t end = 6;
inline constexpr std::int16_t del = 7;
inline constexpr std::int16_t backspace = 8;
inline constexpr std::int16_t tab = 9;
inline constexpr std::int16_t enter = 13;
inline constexpr std::int16_t page_up = 18;
inline constexpr std::int16_t left = 19;
inline constexpr std::int16_t ctrl_u = 21;
inline constexpr std::int16_t insert = 22;
inline constexpr std::int16_t ctrl_w = 23;
inline constexpr std::int16_t down = 24;
inline constexpr std::int16_t ctrl_y = 25;
inline constexpr std::int16_t ctrl_left = 26;
inline constexpr std::int16_t escape = 27;
inline constexpr std::int16_t ctrl_home = 29;
inline constexpr std::int16_t ctrl_page_down = 30;
inline constexpr std::int16_t ctrl_page_up = 31;
inline constexpr std::int16_t shift_tab = 271;
} // namespace key_code

// The colour of the colour setting that output takes.
enum class Look { standard, enhanced, unselected };

struct ScreenSize {
    int rows = 25;
    int columns = 80;
};
// As the video BIOS keeps it in its data area (25 rows where the adapter keeps no count).
ScreenSize screen_size(Runtime& runtime);

// The next key, waited for; a key bound with SET KEY runs its procedure (the cursor kept)
// and the wait goes on.
std::int16_t wait_for_form_key(Runtime& runtime);

void show_at(Runtime& runtime, int row, int column, std::string_view text, Look look);
// With a colour string of its own ("W+/B,N/W") for this output only; the run time's colours
// when it is empty.
void show_at(Runtime& runtime, int row, int column, std::string_view text, Look look,
             std::string_view colour);

// The character a key code types, 0 for a key that types none.
char typed_character(std::int16_t key);

// The upper-case form of an ASCII letter; anything else as it is.
char upper_case(char c);

} // namespace runtime
