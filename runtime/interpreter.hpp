#pragma once
// The expression interpreter: the language's expressions as macro evaluation (&) and the lines
// of a script need them. Memory variables are created by assignment and live for the whole run.
//
// A script line is one of
//   ? [expr, ...]     a new line, then the values separated by a blank
//   ?? [expr, ...]    the values without a new line
//   name = expr       assignment, as the language reads `=` at the start of a statement
//   expr              any expression, := assignments and function calls included
// with // starting a comment outside strings.
#include "runtime/value.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runtime {

class Runtime;

// A text that cannot be parsed or evaluated: what went wrong, the text, and the place in it
// (counted from 1). Operators and built-ins leave the place 0 and the evaluator fills it in.
struct RuntimeError {
    explicit RuntimeError(std::string what, std::string in_text = {}, std::size_t at = 0)
        : message(std::move(what)), text(std::move(in_text)), position(at) {}

    std::string message;
    std::string text;
    std::size_t position = 0;

    // "Error: <message> at position <n> in: <text>".
    std::string describe() const;
};

class Interpreter {
  public:
    explicit Interpreter(Runtime& runtime) : runtime_(runtime) {}
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Macro evaluation: the value of an expression. Throws RuntimeError.
    Value evaluate(std::string_view expression);
    // One line of a script. Throws RuntimeError.
    void execute(std::string_view line);

    // Memory variables; names as the symbol table keeps them (upper case, 10 significant).
    std::shared_ptr<Value> find_variable(std::string_view name) const;
    std::shared_ptr<Value> variable(std::string_view name); // created as NIL when new
    // Every memory variable by name, in the order of the names; and all of them released.
    std::vector<std::pair<std::string, Value>> memory_variables() const;
    void release_memory_variables();

    Runtime& runtime() { return runtime_; }

  private:
    class Evaluator;
    enum class NewLine { no, yes };

    void print(std::string_view line, std::size_t command_end, NewLine new_line_first);
    void statement(std::string_view line);
    void remember_array_holding_array(const Array& array);

    Runtime& runtime_;
    std::map<std::string, std::shared_ptr<Value>> variables_;
    int macro_depth_ = 0;
    // Arrays an array was stored into: only these can be part of a cycle, which shared
    // ownership alone never frees, so they are emptied when the interpreter goes.
    std::set<std::weak_ptr<ArrayElements>, std::owner_less<>> arrays_holding_arrays_;
    std::size_t arrays_before_pruning_ = 1;
};

} // namespace runtime
