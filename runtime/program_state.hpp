#pragma once
// What the run time keeps of the program beside its variables and settings: where the printer
// head stands, the GETs and PROMPTs waiting for READ and MENU TO,
// and what the last READ left.
#include "runtime/forms/menu_to.hpp"
#include "runtime/forms/read.hpp"

#include <cstdint>
#include <vector>

namespace runtime {

struct PrinterPosition {
    int row = 0;
    int column = 0;
};

struct ProgramState {
    PrinterPosition printer;
    // READEXIT(.T.): Up on the first field and Down on the last end a READ.
    bool read_exit = false;
    // UPDATED(): whether the last READ changed a field.
    bool updated = false;
    // @ ... GET adds to the fields of the next READ, which takes them (CLEAR GETS drops them);
    // @ ... PROMPT adds to the prompts of the next MENU TO.
    std::vector<FormField> pending_fields;
    std::vector<MenuPrompt> pending_prompts;
};

} // namespace runtime
