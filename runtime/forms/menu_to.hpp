#pragma once
// The light-bar menu of @ ... PROMPT and MENU TO: the prompts shown, the current one in the
// enhanced colour and its message on the message row (SET MESSAGE TO row [CENTER]); Up/Left
// and Down/Right move (round the ends under SET WRAP), Home and End go to the first and the
// last, Enter chooses, Esc gives 0, and the first letter of a prompt chooses it at once.
#include <string>
#include <vector>

namespace runtime {

class Runtime;

struct MenuPrompt {
    int row = 0;
    int column = 0;
    std::string text;
    std::string message;
};

class LightBarMenu {
  public:
    LightBarMenu(Runtime& runtime, std::vector<MenuPrompt> prompts)
        : runtime_(runtime), prompts_(std::move(prompts)) {}

    // The prompt chosen, from 1; 0 for Esc or no prompts. `initial` is the one lit first (the
    // first when it names none).
    int choose(int initial);

  private:
    void show(std::size_t prompt, bool lit);
    void show_message(std::size_t prompt);
    std::size_t moved(std::size_t from, int step) const;
    // The next prompt after `from` (round the list) whose first letter is the key's.
    bool find_by_letter(std::size_t from, char letter, std::size_t& found) const;

    Runtime& runtime_;
    std::vector<MenuPrompt> prompts_;
};

} // namespace runtime
