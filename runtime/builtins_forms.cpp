// The run time's form functions: ALERT, ACHOICE, READEXIT and UPDATED, and the routines the
// form commands lower to: @ ... PROMPT and MENU TO, @ ... GET, READ and CLEAR GETS, each
// variable reached through an access block and WHEN and VALID given as blocks.
#include "runtime/arguments.hpp"
#include "runtime/builtin_families.hpp"
#include "runtime/extend.hpp"
#include "runtime/format.hpp"
#include "runtime/forms/achoice.hpp"
#include "runtime/forms/alert.hpp"
#include "runtime/forms/form_screen.hpp"
#include "runtime/forms/menu_to.hpp"
#include "runtime/forms/read.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/picture.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cmath>

namespace runtime {

namespace {

// A row or column on the screen, from 0; what lies beyond is held at the screen's edge.
int screen_place(CallContext& call, int n, std::string_view name) {
    const ScreenSize size = screen_size(call.runtime());
    return std::clamp(required_whole(call, n, name), 0, std::max(size.rows, size.columns) - 1);
}

std::vector<std::string> option_texts(const CallContext& call, int n) {
    std::vector<std::string> options;
    if (!is_passed(call, n)) {
        return options;
    }
    if (!call.argument(n).is_array()) {
        argument_error("ALERT");
    }
    for (const Value& option : *call.argument(n).as_array()) {
        if (option.is_character()) {
            options.push_back(option.as_character());
        }
    }
    return options;
}

// ALERT(cMessage [, aOptions]).
void alert_box(CallContext& call) {
    const std::string message = display_text(call.argument(1));
    call.set_result(Value::integer(alert(call.runtime(), message, option_texts(call, 2))));
}

// An element of ACHOICE's selectable array: a logical, or a text evaluated as a macro.
bool element_selectable(Runtime& runtime, const Value& element) {
    if (element.is_logical()) {
        return element.as_logical();
    }
    if (element.is_character() && !element.as_character().empty()) {
        const Value result = runtime.evaluate_macro(element.as_character());
        return !result.is_logical() || result.as_logical();
    }
    return true;
}

// The items up to the first empty text, which ends the list as the family's ACHOICE has it.
std::vector<ChoiceItem> choice_items(CallContext& call) {
    if (!call.argument(5).is_array()) {
        argument_error("ACHOICE");
    }
    const Value& selectable = call.argument(6);
    const ArrayElements& texts = *call.argument(5).as_array();
    std::vector<ChoiceItem> items;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].is_character()) {
            argument_error("ACHOICE");
        }
        if (texts[i].as_character().empty()) {
            break;
        }
        bool can_choose = true;
        if (selectable.is_logical()) {
            can_choose = selectable.as_logical();
        } else if (selectable.is_array() && i < selectable.as_array()->size()) {
            can_choose = element_selectable(call.runtime(), (*selectable.as_array())[i]);
        }
        items.push_back({texts[i].as_character(), can_choose});
    }
    return items;
}

// The user function, named by its text, is called as NAME(nMode, nItem, nRow).
ChoiceHandler user_function(Runtime& runtime, const std::string& name) {
    if (name.empty()) {
        return {};
    }
    return [&runtime, name](ChoiceMode mode, int item, int row) {
        const Value answer =
            runtime.evaluate_macro(name + "(" + std::to_string(int(mode)) + "," +
                                   std::to_string(item) + "," + std::to_string(row) + ")");
        if (!answer.is_numeric()) {
            return ChoiceReply::carry_on;
        }
        const int code = int(answer.as_numeric().value);
        return code >= 0 && code <= int(ChoiceReply::go_to) ? ChoiceReply(code)
                                                            : ChoiceReply::carry_on;
    };
}

// ACHOICE(nTop, nLeft, nBottom, nRight, aItems [, aSelectable | lSelectable [, cUserFunction
// [, nInitial [, nWindowRow]]]]).
void choice(CallContext& call) {
    const ChoiceWindow window{screen_place(call, 1, "ACHOICE"), screen_place(call, 2, "ACHOICE"),
                              screen_place(call, 3, "ACHOICE"), screen_place(call, 4, "ACHOICE")};
    const std::string function = is_passed(call, 7) ? required_text(call, 7, "ACHOICE") : "";
    ChoiceList list(call.runtime(), window, choice_items(call),
                    user_function(call.runtime(), function));
    const int initial = whole_or(call, 8, 1, "ACHOICE");
    const int window_row = whole_or(call, 9, 0, "ACHOICE");
    call.set_result(Value::integer(list.choose(initial, window_row)));
}

// READEXIT([lOn]): whether Up and Down may end a READ, before the call.
void read_exit(CallContext& call) {
    ProgramState& state = call.runtime().state();
    call.set_result(Value::logical(state.read_exit));
    if (is_passed(call, 1)) {
        if (!call.argument(1).is_logical()) {
            argument_error("READEXIT");
        }
        state.read_exit = call.argument(1).as_logical();
    }
}

void updated(CallContext& call) {
    call.set_result(Value::logical(call.runtime().state().updated));
}

// __ATPROMPT(nRow, nCol, cText [, cMessage]): shown at once, chosen by the next MENU TO.
void at_prompt(CallContext& call) {
    MenuPrompt prompt{screen_place(call, 1, "__ATPROMPT"), screen_place(call, 2, "__ATPROMPT"),
                      required_text(call, 3, "__ATPROMPT"),
                      is_passed(call, 4) ? required_text(call, 4, "__ATPROMPT") : ""};
    show_at(call.runtime(), prompt.row, prompt.column, prompt.text, Look::standard);
    call.runtime().state().pending_prompts.push_back(std::move(prompt));
}

const Value& required_block(const CallContext& call, int n, std::string_view name) {
    if (!call.argument(n).is_block()) {
        argument_error(name);
    }
    return call.argument(n);
}

// A variable's access block, as the form commands make it: {|set, value| IIF(set, v := value,
// v)}.
Value read_through(Runtime& runtime, const Value& access) {
    const Value arguments[] = {Value::logical(false), Value()};
    return runtime.evaluate_block(access, arguments);
}

void write_through(Runtime& runtime, const Value& access, const Value& value) {
    const Value arguments[] = {Value::logical(true), value};
    runtime.evaluate_block(access, arguments);
}

// __MENUTO(bAccess): MENU TO var. The prompts waiting, lit first at the variable's number (the
// first when it has none, or does not exist yet); the choice goes into the variable.
void menu_to(CallContext& call) {
    Runtime& runtime = call.runtime();
    const Value access = required_block(call, 1, "__MENUTO");
    int initial = 1;
    try {
        const Value before = read_through(runtime, access);
        initial = before.is_numeric() ? clamped_whole(before.as_numeric().value) : 1;
    } catch (const RuntimeError&) {
        // MENU TO creates the variable it names.
    }
    ProgramState& state = runtime.state();
    LightBarMenu menu(runtime, std::move(state.pending_prompts));
    state.pending_prompts.clear();
    const Value chosen = Value::integer(menu.choose(initial));
    write_through(runtime, access, chosen);
    call.set_result(chosen);
}

// WHEN and VALID: a block that gives .F. refuses; NIL (no clause) or anything else lets pass.
std::function<bool()> condition(Runtime& runtime, const Value& block) {
    if (!block.is_block()) {
        return {};
    }
    return [&runtime, block] {
        const Value result = runtime.evaluate_block(block, {});
        return !result.is_logical() || result.as_logical();
    };
}

// __GET(nRow, nCol, bAccess [, cPicture [, cColour [, bWhen [, bValid [, xLow, xHigh]]]]]):
// @ ... GET, shown at once and edited by the next READ.
void get(CallContext& call) {
    Runtime& runtime = call.runtime();
    const Value access = required_block(call, 3, "__GET");
    const Value initial = read_through(runtime, access);
    if (initial.is_nil() || initial.is_array() || initial.is_block() || initial.is_object()) {
        argument_error("__GET");
    }
    FormField field;
    field.row = screen_place(call, 1, "__GET");
    field.column = screen_place(call, 2, "__GET");
    field.get = [&runtime, access] { return read_through(runtime, access); };
    field.set = [&runtime, access](const Value& value) { write_through(runtime, access, value); };
    field.picture = is_passed(call, 4) ? required_text(call, 4, "__GET") : "";
    field.colour = is_passed(call, 5) ? required_text(call, 5, "__GET") : "";
    field.when = condition(runtime, call.argument(6));
    field.valid = condition(runtime, call.argument(7));
    if (is_passed(call, 8) && is_passed(call, 9)) {
        field.range = FormRange{call.argument(8), call.argument(9)};
    }
    show_at(runtime, field.row, field.column,
            transform_value(initial, Picture::parse(field.picture), runtime.settings()),
            Look::unselected, field.colour);
    runtime.state().pending_fields.push_back(std::move(field));
}

// __READ([lSave]): the fields waiting, which it takes unless READ SAVE; whether one changed.
void read(CallContext& call) {
    ProgramState& state = call.runtime().state();
    const bool keep = call.argument(1).is_logical() && call.argument(1).as_logical();
    std::vector<FormField> fields = keep ? state.pending_fields : std::move(state.pending_fields);
    if (!keep) {
        state.pending_fields.clear();
    }
    call.set_result(Value::logical(FormReader(call.runtime(), std::move(fields)).read()));
}

void clear_gets(CallContext& call) {
    call.runtime().state().pending_fields.clear();
}

} // namespace

void bind_form_builtins(SymbolTable& symbols) {
    const BuiltinEntry family[] = {
        {"ALERT", alert_box}, {"ACHOICE", choice},       {"READEXIT", read_exit},
        {"UPDATED", updated}, {"__ATPROMPT", at_prompt}, {"__MENUTO", menu_to},
        {"__GET", get},       {"__READ", read},          {"__CLEARGETS", clear_gets},
    };
    bind_builtin_family(symbols, family);
}

} // namespace runtime
