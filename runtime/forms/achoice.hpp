#pragma once
// ACHOICE: a scrolling list of items in a window. Up and Down move over the items that may be
// chosen, PgUp and PgDn a window at a time, Home and End (and Ctrl-PgUp, Ctrl-PgDn) to the
// first and the last; without a user function Enter chooses, Esc, Left and Right give 0 and a
// letter goes to the next item it starts. A user function is asked after keys the list does
// not take (mode exception), at either end (hit top, hit bottom), when no key waits (idle) and
// when nothing may be chosen (no item); its answer aborts, chooses, goes on or goes to the next
// item of the last key's letter.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace runtime {

class Runtime;

enum class ChoiceMode { idle = 0, hit_top = 1, hit_bottom = 2, exception = 3, no_item = 4 };
enum class ChoiceReply { abort = 0, select = 1, carry_on = 2, go_to = 3 };

struct ChoiceItem {
    std::string text;
    bool selectable = true;
};

struct ChoiceWindow {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// (mode, current item from 1, its row in the window from 0).
using ChoiceHandler = std::function<ChoiceReply(ChoiceMode, int, int)>;

class ChoiceList {
  public:
    ChoiceList(Runtime& runtime, ChoiceWindow window, std::vector<ChoiceItem> items,
               ChoiceHandler handler = {});

    // The item chosen, from 1; 0 when none was. `initial` is the item lit first, `window_row`
    // its row in the window.
    int choose(int initial = 1, int window_row = 0);

  private:
    enum class Outcome { carry_on, chosen, aborted };

    Outcome on_key(std::int16_t key);
    Outcome ask(ChoiceMode mode);
    Outcome reply(ChoiceReply answer);
    Outcome default_exception(std::int16_t key);
    void move_to(std::size_t item);
    // The nearest item that may be chosen from `from` in the direction; `from` when none.
    std::size_t selectable_from(std::size_t from, int step) const;
    bool step(int direction);
    void go_to_letter(char letter);
    void show();
    int rows() const { return window_.bottom - window_.top + 1; }
    int width() const { return window_.right - window_.left + 1; }
    bool any_selectable() const;

    Runtime& runtime_;
    ChoiceWindow window_;
    std::vector<ChoiceItem> items_;
    ChoiceHandler handler_;
    std::size_t current_ = 0;
    std::size_t first_shown_ = 0;
    std::int16_t last_key_ = 0;
};

} // namespace runtime
