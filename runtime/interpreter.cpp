#include "runtime/interpreter.hpp"

#include "runtime/extend.hpp"
#include "runtime/format.hpp"
#include "runtime/operators.hpp"
#include "runtime/parser.hpp"
#include "runtime/runtime.hpp"

#include <cctype>
#include <cmath>

namespace runtime {

namespace {

// A macro whose text expands a macro, and so on, is stopped here.
constexpr int deepest_macro_nesting = 32;

constexpr std::string_view print_without_new_line = "??";
constexpr std::string_view print_on_new_line = "?";
constexpr std::string_view new_line = "\r\n";
constexpr std::string_view comment = "//";
constexpr char value_separator = ' ';

bool is_conditional(const std::string& name) {
    return name == "IIF" || name == "IF";
}

bool is_name(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
        return false;
    }
    for (const char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string RuntimeError::describe() const {
    return "Error: " + message + " at position " + std::to_string(position) + " in: " + text;
}

class Interpreter::Evaluator {
  public:
    Evaluator(Interpreter& interpreter, std::string_view text)
        : interpreter_(interpreter), text_(text) {}

    Value evaluate(const Node& node) {
        try {
            return evaluate_node(node);
        } catch (RuntimeError& error) {
            // Operators and built-ins do not know where they stand; the innermost node does.
            if (error.position == 0) {
                error.position = node.position;
                error.text = std::string(text_);
            }
            throw;
        }
    }

  private:
    [[noreturn]] static void fail(std::string message) { throw RuntimeError{std::move(message)}; }

    Value evaluate_node(const Node& node) {
        switch (node.kind) {
        case NodeKind::literal: return node.value;
        case NodeKind::variable: return variable(node.name);
        case NodeKind::array_literal: return array_literal(node);
        case NodeKind::index: return element(node);
        case NodeKind::call: return call(node);
        case NodeKind::unary: return unary(node);
        case NodeKind::binary: return binary(node);
        case NodeKind::assign: return assign(node);
        case NodeKind::macro: return macro(node);
        case NodeKind::sequence: return sequence(node);
        case NodeKind::missing_argument: return Value();
        case NodeKind::reference: fail("@ is only for arguments");
        }
        fail("syntax error");
    }

    Value variable(const std::string& name) const {
        const auto slot = interpreter_.find_variable(name);
        if (!slot) {
            fail("variable does not exist: " + name);
        }
        return slot->target();
    }

    Value array_literal(const Node& node) {
        ArrayElements elements;
        for (const auto& child : node.children) {
            elements.push_back(evaluate(*child));
        }
        return Value::array(std::move(elements));
    }

    // An element of an array; the array is held so that the element outlives a temporary one.
    struct ElementSlot {
        Array array;
        std::size_t index;
        Value& value() const { return (*array)[index]; }
    };

    ElementSlot element_slot(const Node& node) {
        const Value array = evaluate(*node.children[0]);
        const Value index = evaluate(*node.children[1]);
        if (!array.is_array() || !index.is_numeric()) {
            fail("bound error: array access");
        }
        const double at = std::trunc(index.as_numeric().value);
        if (!(at >= 1 && at <= double(array.as_array()->size()))) {
            fail("bound error: array access");
        }
        return {array.as_array(), std::size_t(at) - 1};
    }

    Value element(const Node& node) { return element_slot(node).value(); }

    Value call(const Node& node) {
        if (is_conditional(node.name)) {
            return conditional(node);
        }
        const Function* found = interpreter_.runtime().symbols().lookup(node.name);
        if (found == nullptr) {
            fail("undefined function: " + node.name);
        }
        // A copy: the function may bind its own name again while it runs.
        const Function function = *found;
        std::vector<Value> arguments;
        for (const auto& child : node.children) {
            arguments.push_back(child->kind == NodeKind::reference
                                    ? Value::reference(interpreter_.variable(child->name))
                                    : evaluate(*child));
        }
        CallContext context(interpreter_.runtime(), std::move(arguments));
        function(context);
        context.complete();
        return context.take_result();
    }

    // IIF evaluates only the branch it takes.
    Value conditional(const Node& node) {
        if (node.children.empty()) {
            fail("argument error: " + node.name);
        }
        const Value condition = evaluate(*node.children[0]);
        if (!condition.is_logical()) {
            fail("argument error: " + node.name);
        }
        const std::size_t branch = condition.as_logical() ? 1 : 2;
        return branch < node.children.size() ? evaluate(*node.children[branch]) : Value();
    }

    Value unary(const Node& node) {
        const Value operand = evaluate(*node.children[0]);
        if (node.operation != TokenKind::logical_not) {
            return apply_sign(node.operation, operand);
        }
        if (!operand.is_logical()) {
            fail("argument error: .NOT.");
        }
        return Value::logical(!operand.as_logical());
    }

    Value binary(const Node& node) {
        const Value left = evaluate(*node.children[0]);
        if (node.operation == TokenKind::logical_and || node.operation == TokenKind::logical_or) {
            return logical(node, left);
        }
        const Value right = evaluate(*node.children[1]);
        const Runtime& runtime = interpreter_.runtime();
        return apply_binary(node.operation, left, right, runtime.decimals(),
                            runtime.settings().exact() ? StringComparison::exact
                                                       : StringComparison::prefix);
    }

    Value logical(const Node& node, const Value& left) {
        const bool is_and = node.operation == TokenKind::logical_and;
        const std::string error = is_and ? "argument error: .AND." : "argument error: .OR.";
        if (!left.is_logical()) {
            fail(error);
        }
        if (left.as_logical() != is_and) {
            return left;
        }
        const Value right = evaluate(*node.children[1]);
        if (!right.is_logical()) {
            fail(error);
        }
        return right;
    }

    Value assign(const Node& node) {
        Value value = evaluate(*node.children[1]);
        const Node& target = *node.children[0];
        if (target.kind == NodeKind::index) {
            const ElementSlot slot = element_slot(target);
            if (value.is_array()) {
                interpreter_.remember_array_holding_array(slot.array);
            }
            slot.value() = value;
        } else {
            const std::string name =
                target.kind == NodeKind::macro ? macro_name(target) : target.name;
            *interpreter_.variable(name) = value;
        }
        return value;
    }

    std::string macro_text(const Node& node) {
        const Value text = evaluate(*node.children[0]);
        if (!text.is_character()) {
            fail("argument error: &");
        }
        return text.as_character();
    }

    std::string macro_name(const Node& node) {
        std::string name = macro_text(node);
        for (char& c : name) {
            c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        if (!is_name(name)) {
            fail("not a variable name: " + name);
        }
        return name;
    }

    Value sequence(const Node& node) {
        Value last;
        for (const auto& child : node.children) {
            last = evaluate(*child);
        }
        return last;
    }

    Value macro(const Node& node) { return interpreter_.evaluate(macro_text(node)); }

    Interpreter& interpreter_;
    std::string_view text_;
};

Interpreter::~Interpreter() {
    for (const auto& held : arrays_holding_arrays_) {
        if (const Array array = held.lock()) {
            ArrayElements elements;
            elements.swap(*array);
        }
    }
}

void Interpreter::remember_array_holding_array(const Array& array) {
    // Whenever the set has doubled, the arrays freed meanwhile are forgotten, so it stays in
    // proportion to the arrays that still live.
    if (arrays_holding_arrays_.size() >= arrays_before_pruning_) {
        std::erase_if(arrays_holding_arrays_, [](const auto& held) { return held.expired(); });
        arrays_before_pruning_ = 2 * arrays_holding_arrays_.size() + 1;
    }
    arrays_holding_arrays_.insert(array);
}

Value Interpreter::evaluate(std::string_view expression) {
    if (macro_depth_ >= deepest_macro_nesting) {
        throw RuntimeError{"macros nested too deep", std::string(expression), 1};
    }
    struct Nesting {
        int& depth;
        explicit Nesting(int& counter) : depth(++counter) {}
        ~Nesting() { --depth; }
    } nesting(macro_depth_);
    const NodePointer tree = parse_expression(expression);
    return Evaluator(*this, expression).evaluate(*tree);
}

void Interpreter::execute(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.substr(start).starts_with(comment)) {
        return;
    }
    const std::string_view command = line.substr(start);
    if (command.starts_with(print_without_new_line)) {
        print(line, start + print_without_new_line.size(), NewLine::no);
    } else if (command.starts_with(print_on_new_line)) {
        print(line, start + print_on_new_line.size(), NewLine::yes);
    } else {
        statement(line);
    }
}

void Interpreter::print(std::string_view line, std::size_t command_end, NewLine new_line_first) {
    // Blanks in place of the command keep the expressions at their places in the line.
    const std::string expressions_text =
        std::string(command_end, ' ') + std::string(line.substr(command_end));
    std::vector<NodePointer> expressions;
    try {
        expressions = parse_expression_list(expressions_text);
    } catch (RuntimeError& error) {
        error.text = std::string(line);
        throw;
    }
    Evaluator evaluator(*this, line);
    std::string output = new_line_first == NewLine::yes ? std::string(new_line) : std::string();
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        if (i > 0) {
            output.push_back(value_separator);
        }
        output += display_text(evaluator.evaluate(*expressions[i]));
    }
    runtime_.write_text(output);
}

void Interpreter::statement(std::string_view line) {
    NodePointer tree = parse_expression(line);
    // At the start of a statement `=` assigns.
    if (tree->kind == NodeKind::binary && tree->operation == TokenKind::equal &&
        is_assignable(*tree->children[0])) {
        tree->kind = NodeKind::assign;
    }
    Evaluator(*this, line).evaluate(*tree);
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

std::vector<std::pair<std::string, Value>> Interpreter::memory_variables() const {
    std::vector<std::pair<std::string, Value>> all;
    for (const auto& [name, slot] : variables_) {
        all.emplace_back(name, *slot);
    }
    return all;
}

// A variable's slot may still be held by a reference; it keeps its value, out of the table.
void Interpreter::release_memory_variables() {
    variables_.clear();
}

} // namespace runtime
