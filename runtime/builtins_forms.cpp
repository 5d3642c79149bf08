// The run time's form functions: ALERT, ACHOICE, READEXIT and UPDATED.
#include "runtime/arguments.hpp"
#include "runtime/builtin_families.hpp"
#include "runtime/extend.hpp"
#include "runtime/format.hpp"
#include "runtime/forms/achoice.hpp"
#include "runtime/forms/alert.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"

#include <cmath>

namespace runtime {

namespace {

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
    const ChoiceWindow window{
        int(required_number(call, 1, "ACHOICE")), int(required_number(call, 2, "ACHOICE")),
        int(required_number(call, 3, "ACHOICE")), int(required_number(call, 4, "ACHOICE"))};
    const std::string function = is_passed(call, 7) ? required_text(call, 7, "ACHOICE") : "";
    ChoiceList list(call.runtime(), window, choice_items(call),
                    user_function(call.runtime(), function));
    const int initial = int(number_or(call, 8, 1, "ACHOICE"));
    const int window_row = int(number_or(call, 9, 0, "ACHOICE"));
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

} // namespace

void bind_form_builtins(SymbolTable& symbols) {
    const BuiltinEntry family[] = {
        {"ALERT", alert_box},
        {"ACHOICE", choice},
        {"READEXIT", read_exit},
        {"UPDATED", updated},
    };
    bind_builtin_family(symbols, family);
}

} // namespace runtime
