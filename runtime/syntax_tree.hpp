#pragma once
// Parsed expressions.
#include "runtime/lexer.hpp"
#include "runtime/value.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace runtime {

enum class NodeKind {
    literal,          // value
    variable,         // name
    array_literal,    // children: the elements
    index,            // children: array, index
    call,             // name; children: the arguments
    missing_argument, // an argument left out between commas
    reference,        // @name, only as an argument
    unary,            // operation; children: operand
    binary,           // operation; children: left, right
    assign,           // children: target (variable, index or macro), value
    macro,            // children: what gives the text (&name or &(expression))
    sequence          // (a, b, c): each in turn, the value of the last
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
};

using NodePointer = std::unique_ptr<Node>;

// What an assignment can store into.
inline bool is_assignable(const Node& node) {
    return node.kind == NodeKind::variable || node.kind == NodeKind::index ||
           node.kind == NodeKind::macro;
}

} // namespace runtime
