#pragma once
// Parsed expressions, and what the compiler resolves in them before they run.
#include "runtime/lexer.hpp"
#include "runtime/value.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace runtime {

struct BlockCode;
struct MemorySymbol;
struct Procedure;
struct SymbolEntry;

enum class NodeKind {
    literal,          // value
    variable,         // name, before the compiler resolves it
    array_literal,    // children: the elements
    index,            // children: array, index
    call,             // name; children: the arguments
    missing_argument, // an argument left out between commas
    reference,        // @name, only as an argument; children: the variable
    unary,            // operation; children: operand
    binary,           // operation; children: left, right
    assign,           // children: target (variable, index, macro, send or alias), value
    compound_assign,  // operation (+ - * /); children: target, value
    increment,        // operation (increment, decrement), prefix; children: target
    macro,            // children: what gives the text (&name or &(expression)); value: suffix
    sequence,         // (a, b, c): each in turn, the value of the last
    block,            // {|params| body}: block; children: the body's expressions
    send,             // object:name [(arguments)]; children: object, arguments
    alias,            // alias->name or alias->(expr): name the alias (or "" for children[0]),
                      // children: [alias expression,] the field or the expression
    conditional,      // IIF(c, a, b): children
    // Resolved by the compiler from `variable`:
    local,       // slot in the frame
    static_slot, // slot in the program's statics
    upvalue,     // slot in the running block's captured cells
    memvar,      // symbol: a private or public
    field,       // name: a field of the current work area (declared FIELD)
    ambiguous,   // symbol and name: a field when the work area has one, else a memory variable
};

struct Node {
    NodeKind kind = NodeKind::literal;
    std::size_t position = 0;
    TokenKind operation = TokenKind::end;
    std::string name;
    Value value;
    std::vector<std::unique_ptr<Node>> children;
    // Levels from this node down to its deepest leaf, 1 for a leaf. The parser bounds it, since
    // evaluating and freeing a tree both recurse down it.
    int height = 1;
    bool prefix = false;    // of an increment
    bool call_form = false; // a send with an argument list
    // Resolved.
    int slot = -1;
    MemorySymbol* symbol = nullptr;
    const SymbolEntry* entry = nullptr;
    Procedure* procedure = nullptr;
    std::shared_ptr<BlockCode> block;
};

using NodePointer = std::unique_ptr<Node>;

// What an assignment can store into.
inline bool is_assignable(const Node& node) {
    return node.kind == NodeKind::variable || node.kind == NodeKind::index ||
           node.kind == NodeKind::macro || node.kind == NodeKind::send ||
           node.kind == NodeKind::alias;
}

NodePointer clone(const Node& node);

} // namespace runtime
