/*
 * Runs a scrolling pick list in a window until an item is chosen or the list is given up. choose
 * places the lit item and then loops: it draws, lets the handler speak when no key waits, and
 * passes the next key to on_key, which moves the light or hands the key to the handler or to
 * default_exception. These steps answer with an Outcome, and the loop ends on chosen or aborted.
 * current_ and first_shown_ are shared by all of them, and move_to keeps the lit item inside the
 * window.
 */
#include "runtime/forms/achoice.hpp"

#include "runtime/forms/form_screen.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>

namespace runtime {

ChoiceList::ChoiceList(Runtime& runtime, ChoiceWindow window, std::vector<ChoiceItem> items,
                       ChoiceHandler handler)
    : runtime_(runtime), window_(window), items_(std::move(items)), handler_(std::move(handler)) {}

int ChoiceList::choose(int initial, int window_row) {
    if (items_.empty() || rows() < 1 || width() < 1) {
        return 0;
    }
    if (!any_selectable()) {
        // The handler is told once that nothing can be chosen; whatever it answers, the result is
        // 0.
        if (handler_) {
            show();
            ask(ChoiceMode::no_item);
        }
        return 0;
    }
    const std::size_t wanted = std::size_t(std::clamp(initial, 1, int(items_.size())) - 1);
    current_ = selectable_from(wanted, 1);
    if (!items_[current_].selectable) {
        current_ = selectable_from(wanted, -1);
    }
    // The row is only a wish: index 5 with row 2 starts the window at 3, but index 1 starts it at
    // 0, as the subtraction may not go below zero. move_to then corrects the start near the end of
    // the list.
    const std::size_t above = std::size_t(std::clamp(window_row, 0, rows() - 1));
    first_shown_ = current_ - std::min(above, current_);
    move_to(current_);
    for (;;) {
        show();
        Outcome outcome = Outcome::carry_on;
        // Idle is reported at most once a turn, before the wait; an answer that chooses or aborts
        // skips the wait.
        if (handler_ && runtime_.terminal().peek_key() == 0) {
            outcome = ask(ChoiceMode::idle);
        }
        if (outcome == Outcome::carry_on) {
            last_key_ = wait_for_form_key(runtime_);
            outcome = on_key(last_key_);
        }
        if (outcome == Outcome::chosen) {
            show();
            return int(current_) + 1;
        }
        if (outcome == Outcome::aborted) {
            return 0;
        }
    }
}

ChoiceList::Outcome ChoiceList::on_key(std::int16_t key) {
    const std::size_t last = items_.size() - 1;
    const auto page = std::size_t(rows());
    switch (key) {
    // step moves as a side effect, so the handler hears of the top only when no move was possible.
    // Without a handler the key then does nothing.
    case key_code::up: return step(-1) || !handler_ ? Outcome::carry_on : ask(ChoiceMode::hit_top);
    case key_code::down:
        return step(1) || !handler_ ? Outcome::carry_on : ask(ChoiceMode::hit_bottom);
    case key_code::page_up: {
        // The search runs back down towards the lit item, which may itself be chosen and so stops
        // it. From index 12 with 5 rows it starts at 7; if 7 to 11 are all barred, the target is
        // 12 and counts as the top.
        const std::size_t target = selectable_from(current_ - std::min(page, current_), 1);
        if (target >= current_) {
            return handler_ ? ask(ChoiceMode::hit_top) : Outcome::carry_on;
        }
        move_to(target);
        return Outcome::carry_on;
    }
    case key_code::page_down: {
        // The start is held to the last item, and the search upwards ends at the lit item at the
        // latest.
        const std::size_t target = selectable_from(std::min(current_ + page, last), -1);
        if (target <= current_) {
            return handler_ ? ask(ChoiceMode::hit_bottom) : Outcome::carry_on;
        }
        move_to(target);
        return Outcome::carry_on;
    }
    case key_code::home:
    case key_code::ctrl_page_up: move_to(selectable_from(0, 1)); return Outcome::carry_on;
    case key_code::end:
    case key_code::ctrl_page_down: move_to(selectable_from(last, -1)); return Outcome::carry_on;
    // With a handler even Enter and Esc go to it, so it must answer select or abort to end the
    // list.
    default: return handler_ ? ask(ChoiceMode::exception) : default_exception(key);
    }
}

// Needs a handler, which the callers test for. Drawing first lets the handler find the current
// state on the screen.
ChoiceList::Outcome ChoiceList::ask(ChoiceMode mode) {
    show();
    return reply(handler_(mode, int(current_) + 1, int(current_ - first_shown_)));
}

ChoiceList::Outcome ChoiceList::reply(ChoiceReply answer) {
    switch (answer) {
    case ChoiceReply::abort: return Outcome::aborted;
    // A handler cannot choose a barred item; the list just goes on.
    case ChoiceReply::select:
        return items_[current_].selectable ? Outcome::chosen : Outcome::carry_on;
    // The letter comes from the last key that choose read, not from a key the handler may have
    // read itself.
    case ChoiceReply::go_to: go_to_letter(upper_case(typed_character(last_key_))); break;
    case ChoiceReply::carry_on: break;
    }
    return Outcome::carry_on;
}

ChoiceList::Outcome ChoiceList::default_exception(std::int16_t key) {
    switch (key) {
    // Needs no test: while keys are taken, current_ stands on an item that may be chosen.
    case key_code::enter: return Outcome::chosen;
    case key_code::escape:
    case key_code::left:
    case key_code::right: return Outcome::aborted;
    default: go_to_letter(upper_case(typed_character(key))); return Outcome::carry_on;
    }
}

// Scrolls no further than needed: with 5 rows starting at 0, a move to index 7 starts the window
// at 3. The index must be a valid one.
void ChoiceList::move_to(std::size_t item) {
    current_ = item;
    const auto page = std::size_t(rows());
    if (current_ < first_shown_) {
        first_shown_ = current_;
    } else if (current_ >= first_shown_ + page) {
        first_shown_ = current_ - page + 1;
    }
    // Keep the window full where the list allows.
    if (items_.size() >= page) {
        first_shown_ = std::min(first_shown_, items_.size() - page);
    }
}

// Tests `from` itself first. Running off the list gives current_, which step reads as no move.
std::size_t ChoiceList::selectable_from(std::size_t from, int direction) const {
    for (std::size_t at = from; at < items_.size();) {
        if (items_[at].selectable) {
            return at;
        }
        // The index is unsigned and would wrap below 0.
        if (direction < 0 && at == 0) {
            break;
        }
        at = direction < 0 ? at - 1 : at + 1;
    }
    return current_;
}

bool ChoiceList::step(int direction) {
    if ((direction < 0 && current_ == 0) || (direction > 0 && current_ + 1 >= items_.size())) {
        return false;
    }
    const std::size_t start = direction < 0 ? current_ - 1 : current_ + 1;
    const std::size_t found = selectable_from(start, direction);
    if (found == current_) {
        return false;
    }
    move_to(found);
    return true;
}

// `letter` must already be upper case, since only the item's letter is converted here.
void ChoiceList::go_to_letter(char letter) {
    if (letter == '\0') {
        return;
    }
    // Starts after the lit item and wraps round: index 2 of 4 tries 3, 0, 1 and last 2, so
    // repeating a letter cycles through its items.
    for (std::size_t offset = 1; offset <= items_.size(); ++offset) {
        const std::size_t at = (current_ + offset) % items_.size();
        const std::string& text = items_[at].text;
        const std::size_t first = text.find_first_not_of(' ');
        if (items_[at].selectable && first != std::string::npos &&
            upper_case(text[first]) == letter) {
            move_to(at);
            return;
        }
    }
}

void ChoiceList::show() {
    for (int row = 0; row < rows(); ++row) {
        const std::size_t at = first_shown_ + std::size_t(row);
        std::string text = at < items_.size() ? items_[at].text : std::string();
        // The exact width wipes what the row showed before; rows past the end of the list become
        // blank.
        text.resize(std::size_t(width()), ' ');
        // The lit look comes first, so it also marks a barred item when nothing may be chosen.
        const Look look = at == current_                                 ? Look::enhanced
                          : at < items_.size() && !items_[at].selectable ? Look::unselected
                                                                         : Look::standard;
        show_at(runtime_, window_.top + row, window_.left, text, look);
    }
    runtime_.terminal().set_cursor(std::uint16_t(window_.top + int(current_ - first_shown_)),
                                   std::uint16_t(window_.left));
}

bool ChoiceList::any_selectable() const {
    return std::ranges::any_of(items_, [](const ChoiceItem& item) { return item.selectable; });
}

} // namespace runtime
