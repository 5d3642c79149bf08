/*
 * Runs a menu as one loop: light the current prompt, show its message, wait for a key, then either
 * return or work out the next prompt and unlight the old one. Prompts count from 0 inside and from
 * 1 in what choose() takes and returns, which leaves 0 free for no choice. The chosen prompt is
 * still lit on return.
 */
#include "runtime/forms/menu_to.hpp"

#include "runtime/forms/form_screen.hpp"
#include "runtime/runtime.hpp"

namespace runtime {

namespace {

// A blank prompt gives 0, which no key matches because choose() turns that letter away before
// searching.
char first_letter(const std::string& text) {
    const std::size_t at = text.find_first_not_of(' ');
    return at == std::string::npos ? '\0' : upper_case(text[at]);
}

} // namespace

int LightBarMenu::choose(int initial) {
    if (prompts_.empty()) {
        return 0;
    }
    std::size_t current =
        initial >= 1 && std::size_t(initial) <= prompts_.size() ? std::size_t(initial) - 1 : 0;
    for (std::size_t i = 0; i < prompts_.size(); ++i) {
        show(i, false);
    }
    for (;;) {
        show(current, true);
        show_message(current);
        const std::int16_t key = wait_for_form_key(runtime_);
        std::size_t next = current;
        switch (key) {
        case key_code::up:
        case key_code::left: next = moved(current, -1); break;
        case key_code::down:
        case key_code::right: next = moved(current, 1); break;
        case key_code::home: next = 0; break;
        case key_code::end: next = prompts_.size() - 1; break;
        case key_code::enter: return int(current) + 1;
        case key_code::escape: return 0;
        default:
            if (const char letter = upper_case(typed_character(key));
                letter != '\0' && find_by_letter(current, letter, next)) {
                // This path returns without reaching the redraw below, so it moves the light
                // itself.
                show(current, false);
                show(next, true);
                return int(next) + 1;
            }
        }
        if (next != current) {
            show(current, false);
            current = next;
        }
    }
}

void LightBarMenu::show(std::size_t prompt, bool lit) {
    const MenuPrompt& shown = prompts_[prompt];
    show_at(runtime_, shown.row, shown.column, shown.text, lit ? Look::enhanced : Look::standard);
}

void LightBarMenu::show_message(std::size_t prompt) {
    const int row = runtime_.settings().message_row();
    if (row <= 0) {
        return;
    }
    const ScreenSize size = screen_size(runtime_);
    const std::string& message = prompts_[prompt].message;
    const std::string text = message.substr(0, std::size_t(size.columns));
    // The text is already cut to the screen width, so the column can't go negative; 20 characters
    // on 80 columns start at 30.
    const int column =
        runtime_.settings().message_centre() ? (size.columns - int(text.size())) / 2 : 0;
    runtime_.terminal().scroll_region(std::uint16_t(row), 0, std::uint16_t(row),
                                      std::uint16_t(size.columns - 1), 0);
    show_at(runtime_, row, column, text, Look::standard);
}

std::size_t LightBarMenu::moved(std::size_t from, int step) const {
    // Needs at least one prompt, or size() - 1 would wrap round; choose() returns early for an
    // empty list.
    const std::size_t last = prompts_.size() - 1;
    if (step < 0) {
        return from > 0 ? from - 1 : (runtime_.settings().wrap() ? last : from);
    }
    return from < last ? from + 1 : (runtime_.settings().wrap() ? 0 : from);
}

bool LightBarMenu::find_by_letter(std::size_t from, char letter, std::size_t& found) const {
    // The search starts after the current prompt and comes to it last, so it is found when no
    // other matches. From index 2 of 4 prompts it tries 3, 0, 1, 2.
    for (std::size_t step = 1; step <= prompts_.size(); ++step) {
        const std::size_t candidate = (from + step) % prompts_.size();
        if (first_letter(prompts_[candidate].text) == letter) {
            found = candidate;
            return true;
        }
    }
    return false;
}

} // namespace runtime
