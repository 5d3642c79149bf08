#pragma once
// A compiled program: its source files' procedures and functions as trees of statements whose
// names are resolved (locals and parameters to frame slots, statics to the program's slots,
// captured locals to the cells of a block, procedures to their entries, library functions and
// built-ins to their symbol table entries), ready for the machine (runtime/interpreter.hpp).
#include "runtime/syntax_tree.hpp"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace runtime {

// A private or public memory variable, interned by name: `cell` is the binding in force (null
// when none exists); a private saves the outer binding and puts it back when its creator returns.
struct MemorySymbol {
    std::string name;
    std::shared_ptr<Value> cell;
    bool is_public = false;
};

// Where a block finds a variable it captured: a local of the code it is written in, or a cell
// that code captured itself.
struct Capture {
    bool from_local = true;
    int index = 0;
};

struct BlockCode {
    int parameter_count = 0;
    std::vector<Capture> captures;
    // The text the block's positions count in.
    const std::string* text = nullptr;
};

// A code block as a value: the block literal's node (its body the node's children) and the
// cells of what it captured, which live as long as the block does.
struct CodeBlock {
    const Node* node = nullptr;
    std::vector<std::shared_ptr<Value>> cells;
};

enum class StatementKind {
    expression,  // nodes: the expressions, in turn
    if_chain,    // nodes: conditions; bodies: one per condition, then the ELSE body if any
    do_while,    // nodes: condition; bodies: the loop
    for_loop,    // nodes: variable, start, end, step (or none); bodies: the loop
    sequence,    // bodies: the sequence, then RECOVER's; nodes: RECOVER USING's variable
    exit_loop,   // EXIT
    next_loop,   // LOOP
    return_from, // nodes: the value, if any
    privates,    // names: the variables; nodes: their values (missing_argument when none)
    publics,     // as privates
    parameters,  // names: the variables, from the frame's first slots
};

struct Statement {
    StatementKind kind = StatementKind::expression;
    std::size_t line = 0;
    // The logical line the positions of the nodes count in.
    const std::string* text = nullptr;
    std::vector<NodePointer> nodes;
    std::vector<std::vector<Statement>> bodies;
    std::vector<MemorySymbol*> symbols;
};

using Body = std::vector<Statement>;

struct Procedure {
    std::string name;
    std::size_t file = 0;
    std::size_t line = 0;
    bool is_static = false;
    int parameter_count = 0;
    int frame_size = 0;
    Body body;
};

struct SourceText {
    std::string name; // as given: a path or a bare name
    std::string text;
};

struct Program {
    std::vector<std::string> files;
    // The logical lines of every file, which statements point into.
    std::deque<std::string> lines;
    std::deque<Procedure> procedures;
    // Public procedures by symbol name; STATIC ones by file.
    std::map<std::string, Procedure*> public_procedures;
    std::vector<std::map<std::string, Procedure*>> file_procedures;
    Procedure* main = nullptr;
    int static_count = 0;
    // The initial values of the statics, in the order of the source.
    Body static_initialisers;
};

} // namespace runtime
