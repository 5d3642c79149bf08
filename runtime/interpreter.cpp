/*
 * Runs a compiled program by walking its syntax tree. Statements give back a Flow that tells the
 * enclosing body, loop or call how to go on, expressions give a Value, and errors and breaks
 * travel as exceptions. Calls put their arguments on one shared value stack, where the callee's
 * frame begins; private variables hide older ones through a save list that is undone when the
 * procedure ends. The outer class compiles, caches the macro texts and lines it has compiled, and
 * reaches variables by name, while the machine inside it does the running. Compiling again drops
 * the trees and cached texts of the program before.
 */
#include "runtime/interpreter.hpp"

#include "runtime/extend.hpp"
#include "runtime/format.hpp"
#include "runtime/memory_file.hpp"
#include "runtime/operators.hpp"
#include "runtime/parser.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace runtime {

namespace {

// A macro whose text expands a macro, and so on, is stopped here.
constexpr int deepest_macro_nesting = 32;

// What a statement tells the one around it. Loops take up exit_loop and next_loop; return_from
// passes through loops and bodies until activate() ends the procedure, with the value waiting in
// returned_.
enum class Flow { normal, exit_loop, next_loop, return_from };

// A letter or underscore first, then letters, digits or underscores; an empty text is no name. The
// casts matter because the character tests are undefined for negative char values.
bool is_name(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

// Raises an error without a position, which evaluate() fills in from the innermost node under way.
// Code that runs outside evaluate(), such as condition(), has to set the position itself.
[[noreturn]] void fail(std::string message) {
    throw RuntimeError{std::move(message)};
}

} // namespace

namespace {
// A long line is shown as this many characters either side of the position, so that an error
// in it says where without repeating all of it.
constexpr std::size_t shown_either_side = 60;
constexpr std::string_view cut_mark = "...";

// The part of a text around a position (counted from 1), and where the position falls in it.
struct Window {
    std::string text;
    std::size_t position = 0;
};

Window window_around(std::string_view text, std::size_t position) {
    // Up to 120 characters the text is shown whole and the position stays as it was.
    if (text.size() <= 2 * shown_either_side) {
        return {std::string(text), position};
    }
    // The index counts from 0 and is held within the text, so a position past the end still gives
    // a window on the last characters.
    const std::size_t index = std::min(position > 0 ? position - 1 : 0, text.size());
    const std::size_t first = index > shown_either_side ? index - shown_either_side : 0;
    const std::size_t last = std::min(text.size(), index + shown_either_side);
    const std::string_view before = first > 0 ? cut_mark : "";
    // In a text of 200 characters, position 101 gives index 100, first 40 and last 160. The result
    // is 120 characters between two marks, and the position becomes 101 - 40 + 3 = 64, which is
    // the same character.
    return {std::string(before) + std::string(text.substr(first, last - first)) +
                std::string(last < text.size() ? cut_mark : ""),
            position - first + before.size()};
}
} // namespace

std::string RuntimeError::describe() const {
    // The number printed counts in the whole text, even when only a window of it follows.
    return "Error: " + message + " at position " + std::to_string(position) +
           " in: " + window_around(text, position).text;
}

std::string CompileError::describe() const {
    const Window shown = window_around(source_line, column);
    // One filler for each column before the error, so that the caret lands under it: position 5
    // gives four fillers, position 0 gives none.
    std::string mark(shown.position > 0 ? shown.position - 1 : 0, ' ');
    for (std::size_t i = 0; i < mark.size() && i < shown.text.size(); ++i) {
        // Tabs are copied from the source so that the caret's line is as wide as the text above
        // it. The loop also stops at the end of the text, since a column may lie past it.
        if (shown.text[i] == '\t') {
            mark[i] = '\t';
        }
    }
    return (file.empty() ? std::string() : file + ": ") + "Error: " + message + " at position " +
           std::to_string(column) + " in: " + shown.text + " (line " + std::to_string(line) +
           ")\r\n" + shown.text + "\r\n" + mark + "^";
}

std::string CompileErrors::describe() const {
    std::string text;
    for (const CompileError& error : errors) {
        text += error.describe() + "\r\n";
    }
    // Reaching the cap does not tell whether anything more was wrong, so the list says that it may
    // be incomplete.
    if (errors.size() >= most_compile_errors) {
        text += "(more errors may follow)\r\n";
    }
    return text;
}

// A procedure's or a block's activation.
struct Frame {
    const Procedure* procedure = nullptr; // null for a block
    // Index in stack_ of the first argument; the slots of locals count from here.
    std::size_t base = 0;
    std::size_t argument_count = 0;
    // The line of the statement under way, kept current by mark_line().
    std::size_t line = 0;
    // The size of saved_ when the procedure began; the entries above it are undone at its end. A
    // block stores 0 here, which is not read.
    std::size_t privates_mark = 0;
    const std::vector<std::shared_ptr<Value>>* cells = nullptr;
};

// Holds the state of a running program and walks its tree. Slot numbers in nodes are relative,
// locals to base_ and captured variables to cells_, so both must belong to the code being
// evaluated. stack_ may move its values when it grows, so a pointer into it must not be kept
// across an evaluation.
class Interpreter::Machine {
  public:
    explicit Machine(Interpreter& owner) : owner_(owner) {}

    // Sized and emptied by Interpreter::compile(), then filled by the static initialisers at the
    // start of run_main().
    std::vector<Value> statics;

    // --- running ---------------------------------------------------------------------------

    Flow run(const Body& body) {
        for (const Statement& statement : body) {
            const Flow flow = run(statement);
            // The first flow other than normal skips the rest of the body and is handed to the
            // caller to deal with.
            if (flow != Flow::normal) {
                return flow;
            }
        }
        return Flow::normal;
    }

    Flow run(const Statement& statement) {
        mark_line(statement.line);
        try {
            return run_kind(statement);
        } catch (RuntimeError& error) {
            // The statement's text is used only when nothing nearer, such as a block or a macro,
            // has set its own; the error's position counts in that nearer text.
            if (error.text.empty()) {
                error.text = *statement.text;
            }
            // The innermost statement records the line and the call chain while its procedure's
            // frame still stands; statements further out leave them alone. The frame of a block
            // that failed has gone by now, so the block is not in the chain.
            if (error.line == 0 && error.called_from.empty()) {
                error.line = statement.line;
                error.called_from = chain();
            }
            // When the error block returns, the failed statement counts as done and the next one
            // runs.
            if (!error.offered && offer_to_error_block(error)) {
                return Flow::normal;
            }
            // The mark stays on the error as it passes up, so that the statements further out do
            // not offer it again.
            error.offered = true;
            throw;
        }
    }

    Value call_procedure(const Procedure& procedure, std::vector<Value> arguments) {
        // The arguments become the first slots of the callee's frame, so the base is taken before
        // they are pushed. The values are moved out, but the vector keeps its size for the
        // argument count.
        const std::size_t base = stack_.size();
        for (Value& argument : arguments) {
            stack_.push_back(std::move(argument));
        }
        return activate(procedure, base, arguments.size());
    }

    Value evaluate_block(const CodeBlock& block, std::span<const Value> arguments) {
        // The arguments are copied, since the span belongs to the caller, and run_block() takes
        // them off again when it ends.
        const std::size_t base = stack_.size();
        for (const Value& argument : arguments) {
            stack_.push_back(argument);
        }
        return run_block(block, base, arguments.size());
    }

    Value evaluate(const Node& node) {
        try {
            return evaluate_node(node);
        } catch (RuntimeError& error) {
            // Operators and built-ins do not know where they stand; the innermost node does.
            if (error.position == 0) {
                // Each enclosing node catches the error on its way out, but the first to do so
                // sets the position and the others then find it filled.
                error.position = node.position;
            }
            throw;
        }
    }

    // Counts the frames of blocks too, unlike frame().
    std::size_t depth() const { return frames_.size(); }
    const Frame* frame(std::size_t level) const {
        // Level 0 is the innermost procedure and blocks are passed over. With A calling B and B
        // evaluating a block, level 0 is B, level 1 is A and level 2 gives null.
        std::size_t seen = 0;
        for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
            if (frame->procedure == nullptr) {
                continue;
            }
            if (seen++ == level) {
                return &*frame;
            }
        }
        return nullptr;
    }

    // "NAME(line)" of the procedures under way, innermost first.
    std::vector<std::string> chain() const {
        std::vector<std::string> names;
        for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
            const std::string name =
                frame->procedure != nullptr ? frame->procedure->name : std::string("(b)");
            // A block appears as "(b)" with its line, so the list can be longer than the levels
            // that frame() knows.
            names.push_back(name + "(" + std::to_string(frame->line) + ")");
        }
        return names;
    }

    // --- memory variables --------------------------------------------------------------------

    std::size_t privates_mark() const {
        // A block's frame is passed over, so a private made inside a block belongs to the
        // procedure running it and outlives the block. With no procedure under way the mark is 0.
        for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
            if (frame->procedure != nullptr) {
                return frame->privates_mark;
            }
        }
        return 0;
    }

    // A private of the current procedure, hiding what had the name.
    std::shared_ptr<Value>& create_private(MemorySymbol& symbol, Value value) {
        const std::size_t mark = privates_mark();
        for (std::size_t i = mark; i < saved_.size(); ++i) {
            // The procedure already has a private of this name: its cell takes the new value and
            // saved_ gets no second entry.
            if (saved_[i].first == &symbol) {
                *symbol.cell = std::move(value);
                return symbol.cell;
            }
        }
        // The old cell is saved even when it is null, because a null cell is how a name without a
        // variable is restored at the procedure's end.
        saved_.emplace_back(&symbol, std::move(symbol.cell));
        symbol.cell = std::make_shared<Value>(std::move(value));
        symbol.is_public = false;
        return symbol.cell;
    }

    void create_public(MemorySymbol& symbol) {
        // A variable that exists, private or public, is left as it is; a new one starts as false.
        if (!symbol.cell) {
            symbol.cell = std::make_shared<Value>(Value::logical(false));
            symbol.is_public = true;
        }
    }

    // The privates the current procedure created.
    template <typename Visit> void each_own_private(Visit&& visit) {
        // The entries from the mark on were added by create_private() since the procedure began.
        // The visitor gets the symbol, whose cell is the current variable, not the saved value it
        // hides.
        for (std::size_t i = privates_mark(); i < saved_.size(); ++i) {
            visit(*saved_[i].first);
        }
    }

  private:
    // --- statements --------------------------------------------------------------------------

    void mark_line(std::size_t line) {
        // There is no frame while static initialisers run, or when a line is executed outside any
        // procedure.
        if (!frames_.empty()) {
            frames_.back().line = line;
        }
    }

    Flow run_kind(const Statement& statement) {
        switch (statement.kind) {
        case StatementKind::expression:
            for (const auto& node : statement.nodes) {
                // The value of an assignment standing as a statement is not needed, so the two
                // cheaper forms are tried here in place of assign(), which has to give a copy
                // back.
                if (node->kind != NodeKind::assign) {
                    evaluate(*node);
                } else if (!assign_in_place(*node)) {
                    assign_statement(*node);
                }
            }
            return Flow::normal;
        case StatementKind::if_chain: return if_chain(statement);
        case StatementKind::do_while: return do_while(statement);
        case StatementKind::for_loop: return for_loop(statement);
        case StatementKind::sequence: return sequence(statement);
        case StatementKind::exit_loop: return Flow::exit_loop;
        case StatementKind::next_loop: return Flow::next_loop;
        case StatementKind::return_from:
            // The expression is evaluated before returned_ is set, because calls inside it use
            // returned_ for their own results. RETURN without an expression gives an empty value.
            returned_ = statement.nodes.empty() ? Value() : evaluate(*statement.nodes[0]);
            return Flow::return_from;
        case StatementKind::privates:
        case StatementKind::publics: declare(statement); return Flow::normal;
        case StatementKind::parameters: parameters(statement); return Flow::normal;
        }
        return Flow::normal;
    }

    bool condition(const Node& node) {
        const Value value = evaluate(node);
        if (!value.is_logical()) {
            // No evaluate() stands around this check to supply a position, so the condition's own
            // is set here.
            RuntimeError error{"argument error: condition is not logical"};
            error.position = node.position;
            throw error;
        }
        return value.as_logical();
    }

    Flow if_chain(const Statement& statement) {
        // Conditions and bodies go in pairs and are tried in order; the conditions after the first
        // true one are not evaluated.
        for (std::size_t i = 0; i < statement.nodes.size(); ++i) {
            if (condition(*statement.nodes[i])) {
                return run(statement.bodies[i]);
            }
        }
        // One body more than there are conditions is the ELSE part: with two conditions and three
        // bodies, the third runs when both are false.
        if (statement.bodies.size() > statement.nodes.size()) {
            return run(statement.bodies.back());
        }
        return Flow::normal;
    }

    Flow do_while(const Statement& statement) {
        while (true) {
            // The body has moved the frame's line on, so it is set back for errors in the
            // condition.
            mark_line(statement.line);
            if (!condition(*statement.nodes[0])) {
                return Flow::normal;
            }
            // After next_loop the round ends like a normal one and the condition is tested again.
            // A return is passed on, since it concerns the procedure and not the loop.
            const Flow flow = run(statement.bodies[0]);
            if (flow == Flow::exit_loop) {
                return Flow::normal;
            }
            if (flow == Flow::return_from) {
                return flow;
            }
        }
    }

    // The node serves for the error's position only; the value has been evaluated by the caller.
    static double numeric_of(const Value& value, const Node& node) {
        if (!value.is_numeric()) {
            RuntimeError error{"argument error: FOR needs numbers"};
            error.position = node.position;
            throw error;
        }
        return value.as_numeric().value;
    }

    // FOR: the start stored, then the limit and step compared before each round; a limit or
    // step that is a constant is read once.
    Flow for_loop(const Statement& statement) {
        const Node& variable = *statement.nodes[0];
        // The nodes are the variable, the start, the limit and, if given, the step. Without a step
        // node the step is 1.
        const Node& limit_node = *statement.nodes[1 + 1];
        const Node* step_node = statement.nodes.size() > 3 ? statement.nodes[3].get() : nullptr;
        store(variable, evaluate(*statement.nodes[1]));
        const bool constant_limit = limit_node.kind == NodeKind::literal;
        const bool constant_step = step_node == nullptr || step_node->kind == NodeKind::literal;
        Value limit = evaluate(limit_node);
        Value step = step_node != nullptr ? evaluate(*step_node) : Value::integer(1);
        while (true) {
            mark_line(statement.line);
            // A limit or step that is not a constant is evaluated again at each test, so the body
            // can change how long the loop runs by changing a variable in it.
            if (!constant_limit) {
                limit = evaluate(limit_node);
            }
            if (!constant_step) {
                step = evaluate(*step_node);
            }
            const double by = numeric_of(step, step_node != nullptr ? *step_node : variable);
            // Read in place where it can be: a conditional of a reference and a fresh value
            // would copy the variable's value at every round.
            const Value* held = in_place(variable);
            const double current = held != nullptr ? numeric_of(*held, variable)
                                                   : numeric_of(evaluate(variable), variable);
            const double last = numeric_of(limit, limit_node);
            // The limit itself is still a round, and a step of 0 counts as upward. FOR from 1 to 3
            // runs with 1, 2 and 3 and leaves the variable at 4; from 3 to 1 by -1 it ends at 0.
            if (by >= 0 ? current > last : current < last) {
                return Flow::normal;
            }
            const Flow flow = run(statement.bodies[0]);
            if (flow == Flow::exit_loop) {
                return Flow::normal;
            }
            if (flow == Flow::return_from) {
                return flow;
            }
            // Reached after next_loop as well, so a skipped round still moves the variable on.
            step_variable(variable, step);
        }
    }

    void step_variable(const Node& variable, const Value& step) {
        // The cheapest way comes first: the number is changed where it stands. number_in_local()
        // gives a number only for variables that in_place() can also point to, so the dereference
        // below has a target.
        if (Numeric* number = number_in_local(variable)) {
            if (store_whole_number(*number, TokenKind::plus, *in_place(variable), step)) {
                return;
            }
        }
        if (variable.kind == NodeKind::local) {
            // A local shared with a block or passed by reference comes here: target() follows the
            // reference to the common cell, so the other holders see the step too.
            Value& slot = stack_[base_ + std::size_t(variable.slot)].target();
            if (auto result = whole_number_result(TokenKind::plus, slot, step)) {
                slot = result.value();
                return;
            }
            if (slot.is_numeric()) {
                slot = apply_binary(TokenKind::plus, slot, step, owner_.runtime_.decimals());
                return;
            }
        }
        // Other variables, such as fields and names known only at run time, are read and stored
        // through the general paths. A value that is not numeric gets here as well and is left to
        // apply_binary().
        store(variable,
              apply_binary(TokenKind::plus, evaluate(variable), step, owner_.runtime_.decimals()));
    }

    Flow sequence(const Statement& statement) {
        // The sizes are noted before the body runs, as the state to come back to after a break.
        const std::size_t frames = frames_.size();
        const std::size_t stack = stack_.size();
        try {
            const Flow flow = run(statement.bodies[0]);
            return flow;
        } catch (BreakSignal& signal) {
            // The calls that the break left have undone their own frames on the way. What can
            // remain are arguments already pushed for a call that never began, and they are cut
            // off here.
            unwind_to(frames, stack);
            // Without a recovery body the break simply ends the sequence.
            if (statement.bodies.size() < 2) {
                return Flow::normal;
            }
            if (!statement.nodes.empty()) {
                store(*statement.nodes[0], std::move(signal.value));
            }
            // The recovery body runs outside the try, so a break inside it goes to the next
            // sequence out. Its flow is passed on, and a RETURN there leaves the procedure.
            return run(statement.bodies[1]);
        }
    }

    void declare(const Statement& statement) {
        for (std::size_t i = 0; i < statement.symbols.size(); ++i) {
            MemorySymbol& symbol = *statement.symbols[i];
            const Node& value = *statement.nodes[i];
            // Symbols and nodes go in pairs; a name without an initial value has a
            // missing_argument node in its place.
            const bool has_value = value.kind != NodeKind::missing_argument;
            if (statement.kind == StatementKind::publics) {
                create_public(symbol);
                // Without an initial value, a PUBLIC that names an existing variable leaves its
                // contents untouched.
                if (has_value) {
                    *symbol.cell = evaluate(value);
                }
            } else {
                // The value is evaluated before the name is hidden, so an initial value that
                // mentions the same name still reads the older variable.
                create_private(symbol, has_value ? evaluate(value) : Value());
            }
        }
    }

    // PARAMETERS: the arguments in the frame's first slots become privates; one passed by
    // reference shares the caller's variable.
    void parameters(const Statement& statement) {
        for (std::size_t i = 0; i < statement.symbols.size(); ++i) {
            MemorySymbol& symbol = *statement.symbols[i];
            Value& slot = stack_[base_ + i];
            if (slot.is_reference()) {
                // The private is made first so that whatever had the name is saved; its cell is
                // then replaced by the caller's. From here on, assigning to the parameter changes
                // the caller's variable.
                create_private(symbol, Value());
                symbol.cell = slot.as_reference().slot;
            } else {
                create_private(symbol, slot);
            }
        }
    }

    // --- calls -------------------------------------------------------------------------------

    struct Activation {
        // Puts the machine back as it was before a call, whether the body ends normally or by an
        // exception. It must be made before the frame is pushed and before base_ and cells_
        // change, since it holds their old values.
        Machine& machine;
        std::size_t frames;
        // Set to the callee's base and not to the current size, so that the arguments go along
        // with the locals.
        std::size_t stack;
        std::size_t base;
        const std::vector<std::shared_ptr<Value>>* cells;
        ~Activation() {
            machine.unwind_to(frames, stack);
            machine.base_ = base;
            machine.cells_ = cells;
        }
    };

    void unwind_to(std::size_t frames, std::size_t stack) {
        // Frames go newest first, so that privates are restored in the reverse of the order in
        // which they were hidden. Block frames own no privates.
        while (frames_.size() > frames) {
            const Frame& frame = frames_.back();
            if (frame.procedure != nullptr) {
                restore_privates(frame.privates_mark);
            }
            frames_.pop_back();
        }
        // The minimum keeps this from growing a stack that is already shorter.
        stack_.resize(std::min(stack_.size(), stack));
    }

    void restore_privates(std::size_t mark) {
        // The order matters when a name was hidden twice: the last entry gives back the middle
        // variable and the earlier entry then the oldest. With 5 entries and a mark of 3, entry 4
        // is undone and then entry 3.
        while (saved_.size() > mark) {
            auto& [symbol, previous] = saved_.back();
            symbol->cell = std::move(previous);
            symbol->is_public = false;
            saved_.pop_back();
        }
    }

    void check_depth() const {
        // Each call of a procedure or block nests further calls of this class on the native stack,
        // so the limit turns endless recursion into an ordinary error. Blocks count as well.
        if (frames_.size() >= deepest_calls) {
            fail("calls nested too deep (more than " + std::to_string(deepest_calls) + ")");
        }
    }

    Value activate(const Procedure& procedure, std::size_t base, std::size_t count) {
        check_depth();
        Activation restore{*this, frames_.size(), base, base_, cells_};
        // Grown to hold the locals but never cut. With base 10, 3 arguments and a frame size of 5,
        // the stack ends at 15; with a frame size of 2 it stays at 13 and the extra argument is
        // kept.
        stack_.resize(std::max(stack_.size(), base + std::size_t(procedure.frame_size)));
        frames_.push_back({&procedure, base, count, procedure.line, saved_.size(), nullptr});
        base_ = base;
        cells_ = nullptr;
        // Cleared so that a body that ends without RETURN gives an empty value and not something
        // left by an earlier call.
        returned_ = Value();
        run(procedure.body);
        // The result is moved out before the Activation undoes the frame.
        return std::move(returned_);
    }

    Value run_block(const CodeBlock& block, std::size_t base, std::size_t count) {
        check_depth();
        Activation restore{*this, frames_.size(), base, base_, cells_};
        const BlockCode& code = *block.node->block;
        stack_.resize(std::max(stack_.size(), base + std::size_t(code.parameter_count)));
        // A block has no statements to set a line, so it starts with the line of the code that
        // evaluates it.
        const std::size_t line = frames_.empty() ? 0 : frames_.back().line;
        frames_.push_back({nullptr, base, count, line, 0, &block.cells});
        base_ = base;
        // Captured variables are now looked up in this block's cells; the Activation brings back
        // those of the surrounding code.
        cells_ = &block.cells;
        // The last expression gives the block's value; a block without expressions gives an empty
        // one.
        Value last;
        try {
            for (const auto& expression : block.node->children) {
                last = evaluate(*expression);
            }
        } catch (RuntimeError& error) {
            // Positions in the block count in the block's own text, so that text has to be set
            // before the enclosing statement puts in its own.
            if (error.text.empty() && code.text != nullptr) {
                error.text = *code.text;
            }
            throw;
        }
        return last;
    }

    // Children before `first` are not arguments: a message's receiver or a macro giving the
    // function's name stands there.
    std::vector<Value> arguments_of(const Node& node, std::size_t first = 0) {
        std::vector<Value> arguments;
        arguments.reserve(node.children.size());
        for (std::size_t i = first; i < node.children.size(); ++i) {
            const Node& child = *node.children[i];
            if (child.kind == NodeKind::reference) {
                // The cell itself is passed, not a copy, so the callee's assignments reach the
                // variable.
                arguments.push_back(Value::reference(cell_of(*child.children[0])));
            } else {
                arguments.push_back(evaluate(child));
                if (arguments.back().is_array()) {
                    owner_.collector_.remember(arguments.back().as_array());
                }
            }
        }
        return arguments;
    }

    Value call(const Node& node) {
        if (node.prefix) {
            // The function's name comes from the first child's text and may differ from call to
            // call, so nothing is kept in the node.
            return call_by_name(macro_text(*node.children[0]), arguments_of(node, 1));
        }
        // The lookup result is stored in the node itself, hence the cast; later calls through the
        // same node skip the search.
        Node& resolved = const_cast<Node&>(node);
        if (resolved.procedure == nullptr && resolved.entry == nullptr &&
            !resolve_call(resolved, std::size_t(-1), owner_.program_, owner_.runtime_.symbols())) {
            fail("undefined function: " + node.name);
        }
        if (node.procedure != nullptr) {
            return call_procedure_node(*node.procedure, node);
        }
        return call_native(*node.entry->function, arguments_of(node));
    }

    // The arguments go straight onto the value stack, where the callee's frame begins.
    Value call_procedure_node(const Procedure& procedure, const Node& node) {
        // Calls made while an argument is evaluated start above the arguments already pushed and
        // cut the stack back to there, so those stay in place.
        const std::size_t base = stack_.size();
        for (const auto& child : node.children) {
            // The argument is finished before it is pushed, because evaluating it can itself push
            // to the stack.
            Value argument = child->kind == NodeKind::reference
                                 ? Value::reference(cell_of(*child->children[0]))
                                 : evaluate(*child);
            stack_.resize(std::max(stack_.size(), base));
            stack_.push_back(std::move(argument));
        }
        return activate(procedure, base, node.children.size());
    }

  public:
    Value call_native(const Function& function, std::vector<Value> arguments) {
        // A native function gets no frame, so it does not count towards the nesting limit and
        // procedure_name() does not see it; its arguments travel in the context and not on the
        // stack.
        CallContext context(owner_.runtime_, std::move(arguments));
        function(context);
        context.complete();
        Value result = context.take_result();
        if (result.is_array()) {
            owner_.collector_.remember(result.as_array());
        }
        return result;
    }

    Value call_by_name(const std::string& name, std::vector<Value> arguments) {
        // A throwaway node carries the name through the same lookup that call() uses. Nothing is
        // cached, so each call by name searches again.
        Node probe;
        probe.name = name;
        if (!resolve_call(probe, std::size_t(-1), owner_.program_, owner_.runtime_.symbols())) {
            fail("undefined function: " + SymbolTable::symbol_name(name));
        }
        if (probe.procedure != nullptr) {
            return call_procedure(*probe.procedure, std::move(arguments));
        }
        return call_native(*probe.entry->function, std::move(arguments));
    }

  private:
    // --- expressions -------------------------------------------------------------------------

    Value evaluate_node(const Node& node) {
        // Variables are given as copies. target() follows a reference, so a variable shared with a
        // block or a callee reads like a plain one.
        switch (node.kind) {
        case NodeKind::literal: return node.value;
        case NodeKind::local: return stack_[base_ + std::size_t(node.slot)].target();
        case NodeKind::static_slot: return statics[std::size_t(node.slot)].target();
        case NodeKind::upvalue: return (*cells_)[std::size_t(node.slot)]->target();
        case NodeKind::memvar: return memory_value(*node.symbol);
        case NodeKind::ambiguous: return ambiguous_value(node);
        case NodeKind::field: return areas().field(node.name);
        case NodeKind::variable: return ambiguous_by_name(node.name);
        case NodeKind::array_literal: return array_literal(node);
        case NodeKind::index: return element_slot(node).value();
        case NodeKind::call: return call(node);
        case NodeKind::conditional: return conditional(node);
        case NodeKind::unary: return unary(node);
        case NodeKind::binary: return binary(node);
        case NodeKind::assign: return assign(node);
        case NodeKind::compound_assign: return compound_assign(node);
        case NodeKind::increment: return increment(node);
        // Goes through the outer evaluate(), which caches the compiled text and limits how deep
        // macros nest.
        case NodeKind::macro: return owner_.evaluate(macro_text(node));
        case NodeKind::sequence: return sequence(node);
        case NodeKind::block: return make_block(node);
        case NodeKind::send: return send(node);
        case NodeKind::alias: return alias(node);
        case NodeKind::missing_argument: return Value();
        case NodeKind::reference: fail("@ is only for arguments");
        }
        fail("syntax error");
    }

    WorkAreas& areas() {
        if (owner_.work_areas_ == nullptr) {
            fail("no work area is in use");
        }
        return *owner_.work_areas_;
    }

    static Value memory_value(const MemorySymbol& symbol) {
        // A null cell is how a name that was seen, but has no variable now, is told from a
        // variable holding an empty value.
        if (!symbol.cell) {
            fail("variable does not exist: " + symbol.name);
        }
        return symbol.cell->target();
    }

    Value ambiguous_value(const Node& node) {
        // Reading prefers a field to a memory variable of the same name; store_ambiguous() looks
        // the other way round.
        if (owner_.work_areas_ != nullptr && owner_.work_areas_->is_field(node.name)) {
            return owner_.work_areas_->field(node.name);
        }
        return memory_value(*node.symbol);
    }

    Value ambiguous_by_name(const std::string& name) {
        Node node;
        node.name = SymbolTable::symbol_name(name);
        // Interning makes the symbol known but creates no variable, so an unknown name still ends
        // in the "does not exist" error.
        node.symbol = owner_.memory_.intern(node.name);
        return ambiguous_value(node);
    }

    Value array_literal(const Node& node) {
        ArrayElements elements;
        elements.reserve(node.children.size());
        bool holds_containers = false;
        for (const auto& child : node.children) {
            elements.push_back(evaluate(*child));
            holds_containers =
                holds_containers || elements.back().is_array() || elements.back().is_block();
        }
        Value array = Value::array(std::move(elements));
        // One element that is an array or a block is enough for the array to be remembered;
        // store_element() does the same for elements assigned later.
        if (holds_containers) {
            owner_.collector_.remember(array.as_array());
        }
        return array;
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
        // Elements count from 1 and fractions are cut off: 2.9 gives element 2, at index 1, while
        // 0.5 becomes 0 and is refused. Written as a negation, the test also refuses a value that
        // is not a number, before the conversion to an index.
        if (!(at >= 1 && at <= double(array.as_array()->size()))) {
            fail("bound error: array access");
        }
        return {array.as_array(), std::size_t(at) - 1};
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
        // Child 1 is the branch for true and child 2 the one for false; a branch that was left out
        // gives an empty value.
        return branch < node.children.size() ? evaluate(*node.children[branch]) : Value();
    }

    Value unary(const Node& node) {
        const Value operand = evaluate(*node.children[0]);
        // The signs are handed to apply_sign(); only .NOT. insists on a logical operand here.
        if (node.operation != TokenKind::logical_not) {
            return apply_sign(node.operation, operand);
        }
        if (!operand.is_logical()) {
            fail("argument error: .NOT.");
        }
        return Value::logical(!operand.as_logical());
    }

    // A value that is there already (a variable or a constant), read in place; null otherwise.
    const Value* in_place(const Node& node) const {
        // Nothing is evaluated, so a null result costs nothing and has no side effects. The
        // pointer holds only until the variable is replaced or the stack grows.
        switch (node.kind) {
        case NodeKind::literal: return &node.value;
        case NodeKind::local: return &stack_[base_ + std::size_t(node.slot)].target();
        case NodeKind::static_slot: return &statics[std::size_t(node.slot)].target();
        case NodeKind::upvalue: return &(*cells_)[std::size_t(node.slot)]->target();
        // A missing variable gives null and no error; the caller then takes the path through
        // evaluate(), which reports it.
        case NodeKind::memvar: return node.symbol->cell ? &node.symbol->cell->target() : nullptr;
        case NodeKind::ambiguous:
            // With work areas present the name might be a field, which has no value in memory to
            // point to.
            return node.symbol->cell && owner_.work_areas_ == nullptr ? &node.symbol->cell->target()
                                                                      : nullptr;
        default: return nullptr;
        }
    }

    // The result of whole-number arithmetic or a comparison, kept plain until it becomes a Value
    // (an optional Value would be built, moved and destroyed on every operation).
    struct WholeNumberResult {
        enum class Kind { none, number, truth } kind = Kind::none;
        // Counts only when kind is number, as truth does only when kind is truth.
        double number = 0;
        bool truth = false;

        explicit operator bool() const { return kind != Kind::none; }
        Value value() const {
            return kind == Kind::truth ? Value::logical(truth)
                                       : Value::integer(std::int64_t(number));
        }
    };

    // Whole numbers on both sides: the result without the general operators, the same as theirs.
    static WholeNumberResult whole_number_result(TokenKind operation, const Value& left,
                                                 const Value& right) {
        // Up to this size, 2 to the power of 53, a double holds every whole number exactly; beyond
        // it neighbouring whole numbers run together.
        constexpr double largest_exact = 9007199254740992.0;
        using Kind = WholeNumberResult::Kind;
        const auto* a = std::get_if<Numeric>(&left.storage());
        const auto* b = std::get_if<Numeric>(&right.storage());
        // A reference is not a Numeric, so both sides have to be followed to their targets by the
        // caller.
        if (a == nullptr || b == nullptr || !a->integer || !b->integer) {
            return {};
        }
        double result = 0;
        switch (operation) {
        case TokenKind::plus: result = a->value + b->value; break;
        case TokenKind::minus: result = a->value - b->value; break;
        case TokenKind::times: result = a->value * b->value; break;
        case TokenKind::less: return {Kind::truth, 0, a->value < b->value};
        case TokenKind::less_equal: return {Kind::truth, 0, a->value <= b->value};
        case TokenKind::greater: return {Kind::truth, 0, a->value > b->value};
        case TokenKind::greater_equal: return {Kind::truth, 0, a->value >= b->value};
        case TokenKind::equal:
        case TokenKind::exactly_equal: return {Kind::truth, 0, a->value == b->value};
        case TokenKind::not_equal: return {Kind::truth, 0, a->value != b->value};
        // The other operations have no short form here, and the empty result sends the caller to
        // the general operators.
        default: return {};
        }
        // The size is tested after the operation, on its result: a product too large to be exact
        // is left to the general operators as well.
        if (!(std::fabs(result) <= largest_exact)) {
            return {};
        }
        return {Kind::number, result, false};
    }

    // Whole-number arithmetic stored into a variable that holds a number already: the number is
    // changed where it stands, with the result the general operators give.
    static bool store_whole_number(Numeric& into, TokenKind operation, const Value& left,
                                   const Value& right) {
        constexpr double largest_exact = 9007199254740992.0;
        const auto* a = std::get_if<Numeric>(&left.storage());
        const auto* b = std::get_if<Numeric>(&right.storage());
        if (a == nullptr || b == nullptr || !a->integer || !b->integer) {
            return false;
        }
        // The result is worked out before anything is written, because one operand is often the
        // variable itself, as in n := n + 1.
        double result = 0;
        switch (operation) {
        case TokenKind::plus: result = a->value + b->value; break;
        case TokenKind::minus: result = a->value - b->value; break;
        case TokenKind::times: result = a->value * b->value; break;
        // Comparisons are refused because their result is logical and could not be put in a
        // number.
        default: return false;
        }
        if (!(std::fabs(result) <= largest_exact)) {
            return false;
        }
        // The detour through an integer turns a negative zero, as from 0 * -5, into a plain one. A
        // width that the old number had is not carried over.
        into = Numeric{double(std::int64_t(result)), true, Numeric::unsized, 0};
        return true;
    }

    // The number a local or an existing memory variable holds, to be changed in place.
    Numeric* number_in_local(const Node& target) {
        Value* slot = nullptr;
        if (target.kind == NodeKind::local) {
            slot = &stack_[base_ + std::size_t(target.slot)];
        } else if ((target.kind == NodeKind::memvar || target.kind == NodeKind::ambiguous) &&
                   target.symbol->cell && owner_.work_areas_ == nullptr) {
            slot = target.symbol->cell.get();
        }
        // A local that has become a reference is left to the slower paths, which follow it to its
        // cell.
        if (slot == nullptr || slot->is_reference()) {
            return nullptr;
        }
        // Null when the variable holds something other than a number; its type must not be changed
        // in place.
        return std::get_if<Numeric>(&slot->storage_for_update());
    }

    Value binary(const Node& node) {
        const Value* left_in_place = in_place(*node.children[0]);
        const Value* right_in_place = in_place(*node.children[1]);
        if (left_in_place != nullptr && right_in_place != nullptr) {
            // Two operands that can be read in place are combined without copying either.
            // Otherwise nothing has been evaluated yet and the general way below starts afresh.
            if (auto result =
                    whole_number_result(node.operation, *left_in_place, *right_in_place)) {
                return result.value();
            }
        }
        const Value left = evaluate(*node.children[0]);
        // The right side must not be evaluated before this: logical() does it only when the left
        // side leaves the answer open.
        if (node.operation == TokenKind::logical_and || node.operation == TokenKind::logical_or) {
            return logical(node, left);
        }
        const Value right = evaluate(*node.children[1]);
        if (auto result = whole_number_result(node.operation, left, right)) {
            return result.value();
        }
        // SET EXACT decides whether strings are compared in full or by prefix, and it is read at
        // each operation so that a change takes effect at once.
        return apply_binary(node.operation, left, right, owner_.runtime_.decimals(),
                            owner_.runtime_.settings().exact() ? StringComparison::exact
                                                               : StringComparison::prefix);
    }

    Value logical(const Node& node, const Value& left) {
        const bool is_and = node.operation == TokenKind::logical_and;
        const std::string error = is_and ? "argument error: .AND." : "argument error: .OR.";
        if (!left.is_logical()) {
            fail(error);
        }
        // The left side settles it when it is false for .AND. or true for .OR.; the right side is
        // then neither evaluated nor checked for its type.
        if (left.as_logical() != is_and) {
            return left;
        }
        const Value right = evaluate(*node.children[1]);
        if (!right.is_logical()) {
            fail(error);
        }
        return right;
    }

    // local := a op b on whole numbers, where the local holds a number: no value is made.
    bool assign_in_place(const Node& node) {
        const Node& source = *node.children[1];
        if (source.kind != NodeKind::binary) {
            return false;
        }
        // No operand is evaluated on the way to a false result, so the caller can carry out the
        // assignment in the ordinary way without repeating a side effect.
        const Value* left = in_place(*source.children[0]);
        const Value* right = in_place(*source.children[1]);
        Numeric* target = number_in_local(*node.children[0]);
        return left != nullptr && right != nullptr && target != nullptr &&
               store_whole_number(*target, source.operation, *left, *right);
    }

    // An assignment whose value nobody uses, not made in place: the value is moved into the
    // variable, not copied.
    void assign_statement(const Node& node) {
        // run_kind() calls this without evaluate() around it, so an error's missing position is
        // filled in here.
        try {
            store(*node.children[0], evaluate(*node.children[1]));
        } catch (RuntimeError& error) {
            if (error.position == 0) {
                error.position = node.position;
            }
            throw;
        }
    }

    Value assign(const Node& node) {
        if (assign_in_place(node)) {
            // The variable holds a number at this point, so in_place() finds it.
            return *in_place(*node.children[0]);
        }
        Value value = evaluate(*node.children[1]);
        store(*node.children[0], value);
        return value;
    }

    Value compound_assign(const Node& node) {
        const Node& target = *node.children[0];
        // Copied before the operand is evaluated, so an operand that changes the variable does not
        // alter the left side.
        const Value current = evaluate(target);
        const Value operand = evaluate(*node.children[1]);
        Value result = apply_binary(node.operation, current, operand, owner_.runtime_.decimals());
        store(target, result);
        return result;
    }

    Value increment(const Node& node) {
        const Node& target = *node.children[0];
        const Value current = evaluate(target);
        const TokenKind operation =
            node.operation == TokenKind::increment ? TokenKind::plus : TokenKind::minus;
        Value result = apply_binary(operation, current, Value::integer(1), 0);
        store(target, result);
        // Starting from 5, the prefix form gives 6 and the postfix form 5; both leave 6 in the
        // variable.
        return node.prefix ? result : current;
    }

  public:
    // The value has been evaluated before the target is looked at. Local, static and captured
    // variables are written through target(), so a shared variable changes for all its holders and
    // the reference itself stays.
    void store(const Node& target, Value value) {
        switch (target.kind) {
        case NodeKind::local:
            stack_[base_ + std::size_t(target.slot)].target() = std::move(value);
            return;
        case NodeKind::static_slot:
            statics[std::size_t(target.slot)].target() = std::move(value);
            return;
        case NodeKind::upvalue:
            (*cells_)[std::size_t(target.slot)]->target() = std::move(value);
            return;
        case NodeKind::memvar: store_memory(*target.symbol, std::move(value)); return;
        case NodeKind::ambiguous:
            store_ambiguous(target.name, *target.symbol, std::move(value));
            return;
        case NodeKind::field: areas().assign_field(target.name, value); return;
        case NodeKind::variable: store_by_name(target.name, std::move(value)); return;
        case NodeKind::index: store_element(target, std::move(value)); return;
        // The macro's text is taken as a name here, not as an expression as in evaluate_node().
        case NodeKind::macro: store_by_name(macro_name(target), std::move(value)); return;
        case NodeKind::send: store_member(target, std::move(value)); return;
        case NodeKind::alias: store_alias(target, std::move(value)); return;
        default: fail("cannot assign to this");
        }
    }

  private:
    void store_memory(MemorySymbol& symbol, Value value) {
        // Assigning to a name without a variable creates a private of the current procedure, which
        // goes when that procedure ends.
        if (!symbol.cell) {
            create_private(symbol, std::move(value));
            return;
        }
        symbol.cell->target() = std::move(value);
    }

    // An undeclared name: a memory variable that exists, else a field the work area has, else
    // a new private.
    void store_ambiguous(const std::string& name, MemorySymbol& symbol, Value value) {
        // An existing memory variable wins over a field of the same name, so the work area is
        // asked only when there is none.
        if (!symbol.cell && owner_.work_areas_ != nullptr && owner_.work_areas_->is_field(name)) {
            owner_.work_areas_->assign_field(name, value);
            return;
        }
        store_memory(symbol, std::move(value));
    }

    void store_by_name(const std::string& name, Value value) {
        const std::string symbol = SymbolTable::symbol_name(name);
        store_ambiguous(symbol, *owner_.memory_.intern(symbol), std::move(value));
    }

    void store_element(const Node& target, Value value) {
        const ElementSlot slot = element_slot(target);
        if (value.is_array() || value.is_block()) {
            // An array that was made with plain values may not have been remembered yet, so it is
            // when it first receives an array or a block.
            owner_.collector_.remember(slot.array);
        }
        slot.value() = std::move(value);
    }

    void store_member(const Node& target, Value value) {
        const Value object = evaluate(*target.children[0]);
        if (!object.is_object()) {
            fail("no exported variable: " + target.name);
        }
        Value* member = object.as_object()->member(target.name);
        // Members cannot be added by assignment; an unknown name is an error.
        if (member == nullptr) {
            fail("no exported variable: " + target.name);
        }
        *member = std::move(value);
    }

    void store_alias(const Node& target, Value value) {
        if (target.call_form) {
            fail("cannot assign to this");
        }
        const std::string field = target.children[0]->name;
        // The field is assigned inside in_area(), which has the area's name. The empty value is
        // there only because the function passed has to return one.
        areas().in_area(target.name, [&] {
            areas().assign_field(field, value);
            return Value();
        });
    }

    std::string macro_text(const Node& node) {
        const Value text = evaluate(*node.children[0]);
        if (!text.is_character()) {
            fail("argument error: &");
        }
        // Text written directly after the macro is joined to it: a variable holding "CUST"
        // followed by "1" gives "CUST1".
        if (node.value.is_character()) {
            return text.as_character() + node.value.as_character();
        }
        return text.as_character();
    }

    std::string macro_name(const Node& node) {
        // Upper-cased before the check, so "total" becomes TOTAL, while a text such as "a+b" is
        // refused as a target.
        std::string name = upper_case(macro_text(node));
        if (!is_name(name)) {
            fail("not a variable name: " + name);
        }
        return name;
    }

    Value sequence(const Node& node) {
        Value last;
        for (const auto& child : node.children) {
            // The earlier values are dropped; those expressions are evaluated for their effects.
            last = evaluate(*child);
        }
        return last;
    }

  public:
    // The cell a by-reference argument or a block shares with the variable.
    std::shared_ptr<Value> cell_of(const Node& node) {
        // Locals and statics are turned into shared cells on demand; captured and memory variables
        // have one already.
        switch (node.kind) {
        case NodeKind::local: return shared_slot(stack_[base_ + std::size_t(node.slot)]);
        case NodeKind::static_slot: return shared_slot(statics[std::size_t(node.slot)]);
        case NodeKind::upvalue: return (*cells_)[std::size_t(node.slot)];
        case NodeKind::memvar:
        case NodeKind::ambiguous:
            if (!node.symbol->cell) {
                // A variable that does not exist yet is created, so that the callee has a cell to
                // leave a result in.
                return create_private(*node.symbol, Value());
            }
            return node.symbol->cell;
        case NodeKind::variable: {
            MemorySymbol& symbol = *owner_.memory_.intern(node.name);
            return symbol.cell ? symbol.cell : create_private(symbol, Value());
        }
        // An expression that is not one of these variables gets a cell of its own, and what is
        // assigned to it does not reach the original place.
        default: return std::make_shared<Value>(evaluate(node));
        }
    }

  private:
    static std::shared_ptr<Value> shared_slot(Value& slot) {
        // The value moves to a cell of its own and the slot keeps a reference to it. A second call
        // finds the reference and gives the same cell, so that all blocks and callees share one
        // variable.
        if (!slot.is_reference()) {
            auto cell = std::make_shared<Value>(std::move(slot));
            slot = Value::reference(cell);
        }
        return slot.as_reference().slot;
    }

    Value make_block(const Node& node) {
        auto block = std::make_shared<CodeBlock>();
        // The block points into the syntax tree and does not own it, so the tree has to outlive
        // the block.
        block->node = &node;
        for (const Capture& capture : node.block->captures) {
            // Cells are added in the order of the captures, because an upvalue's slot is its index
            // in this list. A variable of the surrounding code is shared from its stack slot; one
            // that the surrounding block captured itself is handed on from cells_.
            if (capture.from_local) {
                block->cells.push_back(shared_slot(stack_[base_ + std::size_t(capture.index)]));
            } else {
                block->cells.push_back((*cells_)[std::size_t(capture.index)]);
            }
        }
        // A block that captures nothing holds no variables, so the collector is not told of it.
        if (!block->cells.empty()) {
            owner_.collector_.remember(block);
        }
        return Value::block(std::move(block));
    }

    Value send(const Node& node) {
        const Value object = evaluate(*node.children[0]);
        // EVAL is answered by the block itself; other messages need an object.
        if (object.is_block() && node.name == "EVAL") {
            const std::vector<Value> arguments = arguments_of(node, 1);
            return evaluate_block(*object.as_block(), arguments);
        }
        if (!object.is_object()) {
            fail("no exported method: " + node.name);
        }
        Value* member = object.as_object()->member(node.name);
        if (member == nullptr) {
            fail("no exported method: " + node.name);
        }
        // A member holding a block acts as a method when called with arguments or parentheses;
        // read without them, it gives the block itself. The object is not added to the arguments.
        if (node.call_form && member->is_block()) {
            const std::vector<Value> arguments = arguments_of(node, 1);
            return evaluate_block(*member->as_block(), arguments);
        }
        return *member;
    }

    Value alias(const Node& node) {
        if (node.call_form) {
            // The whole expression is evaluated with the named area in force, whereas the plain
            // form below reads one field by name.
            return areas().in_area(node.name, [&] { return evaluate(*node.children[0]); });
        }
        const std::string field = node.children[0]->name;
        return areas().in_area(node.name, [&] { return areas().field(field); });
    }

    bool offer_to_error_block(RuntimeError& error) {
        // An error inside the error block is not offered to it again, which would recurse without
        // end; it goes up as an ordinary error.
        if (!owner_.error_block_.is_block() || handling_error_) {
            return false;
        }
        error.offered = true;
        // The destructor clears the flag even when the block leaves by an exception, such as a
        // break out to a sequence.
        struct Handling {
            bool& flag;
            explicit Handling(bool& handling) : flag(handling) { flag = true; }
            ~Handling() { flag = false; }
        } handling(handling_error_);
        // A copy is held while the block runs, since the block may install another one in its
        // place.
        const Value block = owner_.error_block_;
        const Value object = owner_.error_object(error);
        evaluate_block(*block.as_block(), std::span<const Value>(&object, 1));
        return true;
    }

    Interpreter& owner_;
    std::vector<Value> stack_;
    std::vector<Frame> frames_;
    // Hidden variables with their symbols, oldest first; a null pointer means that the name had no
    // variable.
    std::vector<std::pair<MemorySymbol*, std::shared_ptr<Value>>> saved_;
    std::size_t base_ = 0;
    // Captured variables of the block under way, null directly inside a procedure.
    const std::vector<std::shared_ptr<Value>>* cells_ = nullptr;
    Value returned_;
    bool handling_error_ = false;
};

Interpreter::Interpreter(Runtime& runtime)
    : runtime_(runtime), machine_(std::make_unique<Machine>(*this)) {}

// Defined here because the machine's full type is known only in this file and its owner has to be
// able to destroy it.
Interpreter::~Interpreter() = default;

CompileErrors Interpreter::compile(const std::vector<SourceText>& files,
                                   const IncludeFinder& finder) {
    // A program compiled before goes, with what was compiled against it.
    macros_.clear();
    // Cached trees can hold pointers to procedures of the old program, so they are dropped before
    // it is replaced.
    lines_.clear();
    program_ = Program{};
    CompileErrors errors;
    compile_program(program_, files, finder, {memory_, runtime_.symbols(), runtime_.commands()},
                    errors);
    // Statics start empty, also when there were errors; their initial values are not set until
    // run_main().
    machine_->statics.assign(std::size_t(program_.static_count), Value());
    return errors;
}

void Interpreter::run_main() {
    // Must come before the main procedure, which may read statics from its first line. No frame
    // exists yet at this point.
    machine_->run(program_.static_initialisers);
    if (program_.main != nullptr) {
        machine_->call_procedure(*program_.main, {});
    }
}

Value Interpreter::evaluate(std::string_view expression) {
    // Tested before counting up, so 32 macros may be under way at once and the next one is
    // refused.
    if (macro_depth_ >= deepest_macro_nesting) {
        throw RuntimeError{"macros nested too deep", std::string(expression), 1};
    }
    // Counts down again when the evaluation ends, by an exception too; otherwise each failed macro
    // would use up a level for good.
    struct Nesting {
        int& depth;
        explicit Nesting(int& counter) : depth(++counter) {}
        ~Nesting() { --depth; }
    } nesting(macro_depth_);
    // The exact text is the key, so the same expression with other spacing is compiled separately.
    const std::string key(expression);
    auto found = macros_.find(key);
    if (found == macros_.end()) {
        // The text stays for the program's life: blocks the macro makes count positions in it.
        program_.lines.push_back(key);
        const std::string* text = &program_.lines.back();
        NodePointer tree = compile_macro(*text, text, program_,
                                         {memory_, runtime_.symbols(), runtime_.commands()});
        found = macros_.emplace(key, std::move(tree)).first;
    }
    try {
        return machine_->evaluate(*found->second);
    } catch (RuntimeError& error) {
        // Positions count in the macro's text, so it is recorded before the statement that holds
        // the macro can supply its own.
        if (error.text.empty()) {
            error.text = key;
        }
        throw;
    }
}

void Interpreter::execute(std::string_view line) {
    const std::string key(line);
    auto found = lines_.find(key);
    if (found == lines_.end()) {
        // The compiled line is given the address of this text. Held by pointer, it keeps that
        // address when the pair moves into the cache.
        auto text = std::make_unique<std::string>(key);
        Body body =
            compile_line(text.get(), program_, {memory_, runtime_.symbols(), runtime_.commands()});
        found = lines_.emplace(key, std::make_pair(std::move(text), std::move(body))).first;
    }
    machine_->run(found->second.second);
}

Value Interpreter::evaluate_block(const Value& block, std::span<const Value> arguments) {
    if (!block.is_block()) {
        throw RuntimeError{"argument error: EVAL"};
    }
    return machine_->evaluate_block(*block.as_block(), arguments);
}

Value Interpreter::call_function(std::string_view name, std::span<const Value> arguments) {
    return machine_->call_by_name(std::string(name),
                                  std::vector<Value>(arguments.begin(), arguments.end()));
}

std::shared_ptr<Value> Interpreter::find_variable(std::string_view name) const {
    // Gives null both for a name never seen and for one that has no variable at present; unlike
    // variable(), it creates nothing.
    const MemorySymbol* symbol = memory_.find(name);
    return symbol == nullptr ? nullptr : symbol->cell;
}

std::shared_ptr<Value> Interpreter::variable(std::string_view name) {
    MemorySymbol& symbol = *memory_.intern(name);
    if (!symbol.cell) {
        // The new variable is a private of the procedure under way and disappears with it.
        return machine_->create_private(symbol, Value());
    }
    return symbol.cell;
}

std::vector<std::pair<std::string, Value>> Interpreter::memory_variables() const {
    std::vector<std::pair<std::string, Value>> variables;
    // Only the variables visible now are listed; those hidden by a private are in the machine's
    // save list and do not appear.
    memory_.each([&](const MemorySymbol& symbol) {
        if (symbol.cell) {
            variables.emplace_back(symbol.name, symbol.cell->target());
        }
    });
    std::sort(variables.begin(), variables.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return variables;
}

void Interpreter::assign_memory_variable(std::string_view name, Value value, Scope scope) {
    MemorySymbol& symbol = *memory_.intern(name);
    if (scope == Scope::public_) {
        // create_public() leaves an existing variable alone, so the assignment below may also
        // write to a private that has the name at the moment. The private scope instead hides what
        // was there.
        machine_->create_public(symbol);
        *symbol.cell = std::move(value);
        return;
    }
    machine_->create_private(symbol, std::move(value));
}

void Interpreter::release_privates(std::string_view like, std::string_view except) {
    machine_->each_own_private([&](MemorySymbol& symbol) {
        // An empty `like` chooses every name and an empty `except` spares none; with both given, a
        // name must match the first and not the second.
        const bool chosen = (like.empty() || matches_skeleton(symbol.name, like)) &&
                            (except.empty() || !matches_skeleton(symbol.name, except));
        // The variable is emptied, not removed: the name stays a private until its procedure ends.
        if (chosen && symbol.cell) {
            *symbol.cell = Value();
        }
    });
}

void Interpreter::release(std::string_view name) {
    // As above, the name goes on existing with an empty value. A parameter passed by reference
    // shares its cell, so the caller's variable is emptied too.
    if (const auto cell = find_variable(name)) {
        *cell = Value();
    }
}

std::string Interpreter::procedure_name(std::size_t level) const {
    const Frame* frame = machine_->frame(level);
    // frame() passes blocks over, so a frame it gives has a procedure. A level beyond the
    // outermost gives an empty name.
    return frame == nullptr ? std::string() : frame->procedure->name;
}

std::size_t Interpreter::procedure_line(std::size_t level) const {
    const Frame* frame = machine_->frame(level);
    return frame == nullptr ? 0 : frame->line;
}

std::size_t Interpreter::argument_count() const {
    // Inside a block this is the count of the procedure around it, not of the block's own
    // arguments.
    const Frame* frame = machine_->frame(0);
    return frame == nullptr ? 0 : frame->argument_count;
}

std::string Interpreter::type_of_text(std::string_view text) {
    const std::string name = SymbolTable::symbol_name(text);
    // A plain name is looked up without being evaluated, memory variables before fields, so an
    // unknown one gives "U" and raises nothing.
    if (is_name(name)) {
        if (const auto cell = find_variable(name)) {
            return std::string(1, type_letter(cell->type()));
        }
        if (work_areas_ != nullptr && work_areas_->is_field(name)) {
            return std::string(1, type_letter(work_areas_->field(name).type()));
        }
        return "U";
    }
    try {
        // Other texts are really evaluated, with the effects of the functions they call. An error
        // in the expression itself is caught before a statement can offer it to the error block.
        return std::string(1, type_letter(evaluate(text).type()));
    } catch (const RuntimeError&) {
        return "U";
    }
}

namespace {

// The language's generic error codes.
struct ErrorClass {
    std::string_view prefix;
    int gencode;
};
constexpr ErrorClass error_classes[] = {
    {"argument error", 1},           {"bound error", 2},
    {"string too long", 3},          {"zero divide", 5},
    {"undefined function", 12},      {"no exported", 13},
    {"variable does not exist", 14},
};

} // namespace

Value Interpreter::error_object(const RuntimeError& error) const {
    std::string description = error.message;
    std::string operation;
    // The part after the first colon and space names the operation: "undefined function: FOO" is
    // split into "undefined function" and "FOO". Without a colon the operation stays empty.
    if (const std::size_t colon = description.find(": "); colon != std::string::npos) {
        operation = description.substr(colon + 2);
        description = description.substr(0, colon);
    }
    int gencode = 0;
    // No prefix in the table begins another, so at most one row matches; a message without a match
    // keeps the code 0.
    for (const ErrorClass& known : error_classes) {
        if (error.message.starts_with(known.prefix)) {
            gencode = known.gencode;
        }
    }
    auto object = std::make_shared<ObjectData>();
    object->class_name = "ERROR";
    object->members = {
        {"DESCRIPTION", Value::character(description)},
        {"OPERATION", Value::character(operation)},
        {"SUBSYSTEM", Value::character("BASE")},
        {"GENCODE", Value::integer(gencode)},
        {"SUBCODE", Value::integer(0)},
        {"SEVERITY", Value::integer(2)},
        {"ARGS", Value::array({})},
        {"FILENAME", Value::character("")},
        {"OSCODE", Value::integer(0)},
        {"TRIES", Value::integer(0)},
        {"CANDEFAULT", Value::logical(false)},
        {"CANRETRY", Value::logical(false)},
        {"CANSUBSTITUTE", Value::logical(false)},
        {"CARGO", Value()},
    };
    return Value::object(std::move(object));
}

} // namespace runtime
