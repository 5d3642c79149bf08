#include "runtime/interpreter.hpp"

#include "runtime/symbol_table.hpp"

namespace runtime {

std::string RuntimeError::describe() const {
    return "Error: " + message + " at position " + std::to_string(position) + " in: " + text;
}

Value Interpreter::evaluate(std::string_view expression) {
    throw RuntimeError{"expressions not evaluated yet", std::string(expression), 1};
}

void Interpreter::execute(std::string_view line) {
    (void)line;
}

std::shared_ptr<Value> Interpreter::find_variable(std::string_view name) const {
    const auto found = variables_.find(SymbolTable::symbol_name(name));
    return found == variables_.end() ? nullptr : found->second;
}

std::shared_ptr<Value> Interpreter::variable(std::string_view name) {
    auto& slot = variables_[SymbolTable::symbol_name(name)];
    if (!slot) {
        slot = std::make_shared<Value>();
    }
    return slot;
}

} // namespace runtime
