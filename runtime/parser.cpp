/*
 * Turns a tokenised text into a tree of nodes by recursive descent. Control goes down from the
 * loosest operators through binary_level to unary, primary and postfix, and the nodes are joined
 * on the way back by adopt, which tracks the tree's height. The methods share one token vector and
 * a cursor that moves only through take and reset. parse_expression and parse_expression_list
 * insist that the whole text is used up, while ExpressionParser forwards to the same Parser for
 * callers that read piece by piece from tokens they supply.
 */
#include "runtime/parser.hpp"

#include "runtime/errors.hpp"

#include <algorithm>

namespace runtime {

namespace {

// Nesting deeper than this, in the parser's own calls or in the tree it builds (a long chain of
// binary operators is a deep tree), is refused before it can exhaust the stack.
constexpr int deepest_nesting = 200;

// Operators in one table share a precedence and group from left to right; moving one to another
// table changes how expressions group.
constexpr TokenKind relations[] = {TokenKind::equal,         TokenKind::exactly_equal,
                                   TokenKind::not_equal,     TokenKind::less,
                                   TokenKind::less_equal,    TokenKind::greater,
                                   TokenKind::greater_equal, TokenKind::contained_in};
constexpr TokenKind additions[] = {TokenKind::plus, TokenKind::minus};
constexpr TokenKind multiplications[] = {TokenKind::times, TokenKind::divide, TokenKind::modulo};
constexpr TokenKind powers[] = {TokenKind::power};
constexpr TokenKind disjunctions[] = {TokenKind::logical_or};
constexpr TokenKind conjunctions[] = {TokenKind::logical_and};

template <std::size_t N> bool is_one_of(TokenKind kind, const TokenKind (&kinds)[N]) {
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

// Binary precedence levels, from the loosest.
enum class Level {
    // The order of these entries is the grammar: an operand of one level is parsed at the next, so
    // 1 + 2 * 3 becomes 1 + (2 * 3).
    disjunction,
    conjunction,
    negation,
    relation,
    addition,
    multiplication,
    power,
    unary
};

// Must not be called for unary, which has no level after it; binary_level leaves its switch there
// instead.
constexpr Level tighter(Level level) {
    return Level(int(level) + 1);
}

NodePointer make_node(NodeKind kind, std::size_t position) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->position = position;
    return node;
}

// The end token stands for "not a compound assignment", which is_compound tests and which a plain
// assignment stores as its operation.
TokenKind compound_operation(TokenKind kind) {
    switch (kind) {
    case TokenKind::plus_assign: return TokenKind::plus;
    case TokenKind::minus_assign: return TokenKind::minus;
    case TokenKind::times_assign: return TokenKind::times;
    case TokenKind::divide_assign: return TokenKind::divide;
    default: return TokenKind::end;
    }
}

bool is_compound(TokenKind kind) {
    return compound_operation(kind) != TokenKind::end;
}

} // namespace

// Holds the grammar and the cursor. A parsing method starts with the cursor on the first token of
// its construct and leaves it on the token after the last.
class ExpressionParser::Parser {
  public:
    explicit Parser(std::string_view text) : text_(text), tokens_(tokenise(text)) {}
    // The tokens must not be empty, since peek indexes without a check, and their positions must
    // refer to this text, which errors quote. The text is held as a view and has to outlive the
    // parser.
    Parser(std::string_view text, std::vector<Token> tokens)
        : text_(text), tokens_(std::move(tokens)) {}

    NodePointer whole_expression() {
        NodePointer node = expression();
        expect_end();
        return node;
    }

    // An empty text gives an empty list, not an error, but a comma at the end still demands
    // another expression.
    std::vector<NodePointer> expression_list() {
        std::vector<NodePointer> list;
        if (peek().kind == TokenKind::end) {
            return list;
        }
        list.push_back(expression());
        while (accept(TokenKind::comma)) {
            list.push_back(expression());
        }
        expect_end();
        return list;
    }

    const Token& peek() const { return tokens_[next_]; }
    // Clamped to the last token, so looking ahead from the end sees that token again.
    const Token& peek_after() const { return tokens_[std::min(next_ + 1, tokens_.size() - 1)]; }
    // Returns the current token and steps past it, except at the last one, where the cursor stays
    // and peek remains valid. The reference holds while the parser lives, because the vector does
    // not change after construction.
    const Token& take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }
    bool accept(TokenKind kind) {
        if (peek().kind != kind) {
            return false;
        }
        take();
        return true;
    }
    std::size_t mark() const { return next_; }
    // Moves the cursor alone, so a caller that backs up has to discard the nodes it built since
    // the mark.
    void reset(std::size_t mark) { next_ = mark; }
    std::string_view text() const { return text_; }

    // Reports the place of the current token, so it has to be called before that token is taken.
    // Errors about an earlier place throw for themselves.
    [[noreturn]] void fail(std::string message) const {
        throw RuntimeError{std::move(message), std::string(text_), peek().position};
    }

    // Parses an operator expression and, if an assignment sign follows, treats it as the target.
    // The value is read by calling expression again, so assignments group from the right: a := b
    // := 1 is a := (b := 1).
    NodePointer expression() {
        // Parentheses, indexes, arguments and block bodies come back through here, so this one
        // guard counts their nesting.
        const Depth depth(*this);
        NodePointer target = binary_level(Level::disjunction);
        const TokenKind kind = peek().kind;
        if (kind != TokenKind::assign && !is_compound(kind)) {
            return target;
        }
        // The sign is already taken when the target is checked, so its position is kept to let the
        // error point at it.
        const std::size_t position = take().position;
        if (!is_assignable(*target)) {
            throw RuntimeError{"cannot assign to this", std::string(text_), position};
        }
        auto node =
            make_node(is_compound(kind) ? NodeKind::compound_assign : NodeKind::assign, position);
        node->operation = compound_operation(kind);
        // The target must be adopted first: child 0 is the target and child 1 the value.
        adopt(*node, std::move(target));
        adopt(*node, expression());
        return node;
    }

    // An omitted argument becomes a node of its own, so later ones keep their places: f(a,,b) has
    // three. The comma or parenthesis is left for arguments_into to take.
    NodePointer argument() {
        if (peek().kind == TokenKind::comma || peek().kind == TokenKind::close_paren) {
            return make_node(NodeKind::missing_argument, peek().position);
        }
        if (peek().kind != TokenKind::by_reference) {
            return expression();
        }
        const std::size_t position = take().position;
        if (peek().kind != TokenKind::identifier) {
            fail("variable name expected after @");
        }
        // The name is stored both on the reference and on its variable child, so it is read by
        // peek first and the token is taken only for the second copy.
        auto node = make_node(NodeKind::reference, position);
        node->name = peek().text;
        auto variable = make_node(NodeKind::variable, peek().position);
        variable->name = take().text;
        adopt(*node, std::move(variable));
        return node;
    }

  private:
    // Guards one level of nesting.
    class Depth {
      public:
        // The count is shared by expression, prefix and the ++ and -- operators: 200 open levels
        // pass and the next one fails. The destructor gives the level back when a parse ends by an
        // exception, too.
        explicit Depth(Parser& parser) : parser_(parser) {
            if (++parser_.depth_ > deepest_nesting) {
                parser_.fail("expression too complex");
            }
        }
        ~Depth() { --parser_.depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

      private:
        Parser& parser_;
    };

    // An unknown token is reported by its own character, which tells more than naming the mark
    // that was expected.
    void expect(TokenKind kind, std::string_view spelling) {
        if (peek().kind == TokenKind::unknown) {
            fail_unknown();
        }
        if (!accept(kind)) {
            fail("'" + std::string(spelling) + "' expected");
        }
    }
    void expect_end() {
        if (peek().kind == TokenKind::unknown) {
            fail_unknown();
        }
        if (peek().kind != TokenKind::end) {
            fail("syntax error");
        }
    }
    [[noreturn]] void fail_unknown() const { fail("unexpected character '" + peek().text + "'"); }
    // Joins child as the parent's last child, making the parent at least one higher. Long chains
    // need this check apart from Depth: 1 + 2 + 3 is parsed in a loop without deeper calls, yet
    // each operator adds a level to the tree. The child's height is read before the pointer is
    // moved away.
    void adopt(Node& parent, NodePointer child) {
        parent.height = std::max(parent.height, child->height + 1);
        if (parent.height > deepest_nesting) {
            fail("expression too complex");
        }
        parent.children.push_back(std::move(child));
    }

    NodePointer binary_level(Level level) {
        switch (level) {
        case Level::disjunction: return left_to_right(level, disjunctions);
        case Level::conjunction: return left_to_right(level, conjunctions);
        case Level::negation: return negation();
        case Level::relation: return left_to_right(level, relations);
        case Level::addition: return left_to_right(level, additions);
        case Level::multiplication: return left_to_right(level, multiplications);
        case Level::power: return left_to_right(level, powers);
        case Level::unary: break;
        }
        return unary();
    }

    // The right operand is read one level tighter, so an operator of the same level is left for
    // the loop, which wraps what it has so far: 10 - 4 - 3 is (10 - 4) - 3 = 3. Powers group the
    // same way: 2 ** 3 ** 2 is 8 ** 2 = 64.
    template <std::size_t N> NodePointer left_to_right(Level level, const TokenKind (&kinds)[N]) {
        NodePointer left = binary_level(tighter(level));
        while (is_one_of(peek().kind, kinds)) {
            const Token& operation = take();
            auto node = make_node(NodeKind::binary, operation.position);
            node->operation = operation.kind;
            adopt(*node, std::move(left));
            adopt(*node, binary_level(tighter(level)));
            left = std::move(node);
        }
        return left;
    }

    // The operand is parsed by the method passed in, which can lead straight back here, as in
    // .NOT. .NOT. a. Such a run does not pass through expression and so needs a guard of its own.
    NodePointer prefix(TokenKind operation, NodePointer (Parser::*operand)()) {
        const Depth depth(*this);
        auto node = make_node(NodeKind::unary, take().position);
        node->operation = operation;
        adopt(*node, (this->*operand)());
        return node;
    }

    // Sits above the relations, so .NOT. a = b means .NOT. (a = b). Inside a tighter operand, as
    // in 1 + .NOT. a, the token reaches primary and is a syntax error.
    NodePointer negation() {
        if (peek().kind == TokenKind::logical_not) {
            return prefix(TokenKind::logical_not, &Parser::negation);
        }
        return binary_level(Level::relation);
    }

    // Signs bind tighter than any binary operator: -2 ** 2 is (-2) ** 2 = 4, and 2 ** -1 needs no
    // parentheses.
    NodePointer unary() {
        if (peek().kind == TokenKind::minus || peek().kind == TokenKind::plus) {
            return prefix(peek().kind, &Parser::unary);
        }
        if (peek().kind == TokenKind::increment || peek().kind == TokenKind::decrement) {
            const Depth depth(*this);
            auto node = make_node(NodeKind::increment, peek().position);
            node->operation = take().kind;
            node->prefix = true;
            // The operand includes its suffixes, so ++a[1] steps the element and not a.
            adopt(*node, unary());
            expect_assignable(*node->children[0], node->position);
            return node;
        }
        return postfix(primary());
    }

    void expect_assignable(const Node& node, std::size_t position) const {
        if (!is_assignable(node)) {
            throw RuntimeError{"cannot assign to this", std::string(text_), position};
        }
    }

    // Each suffix wraps the node built so far, which makes a[1]:b[2] an index into the member b of
    // a[1]. The loop ends at the first token that is no suffix.
    NodePointer postfix(NodePointer node) {
        while (true) {
            const TokenKind kind = peek().kind;
            if (kind == TokenKind::open_bracket) {
                node = indexed(std::move(node));
            } else if (kind == TokenKind::send) {
                node = sent(std::move(node));
            } else if (kind == TokenKind::increment || kind == TokenKind::decrement) {
                auto step = make_node(NodeKind::increment, peek().position);
                step->operation = take().kind;
                // Checked while node still owns the operand; the next step moves it away.
                expect_assignable(*node, step->position);
                adopt(*step, std::move(node));
                node = std::move(step);
            } else {
                return node;
            }
        }
    }

    // Each comma starts another index node around the last, so a[1, 2] builds the same shape as
    // a[1][2]. Later nodes take the position of their comma.
    NodePointer indexed(NodePointer node) {
        std::size_t position = take().position;
        while (true) {
            auto index = make_node(NodeKind::index, position);
            adopt(*index, std::move(node));
            adopt(*index, expression());
            node = std::move(index);
            if (peek().kind != TokenKind::comma) {
                break;
            }
            position = take().position;
        }
        expect(TokenKind::close_bracket, "]");
        return node;
    }

    NodePointer sent(NodePointer object) {
        auto node = make_node(NodeKind::send, take().position);
        if (peek().kind != TokenKind::identifier) {
            fail("member name expected after ':'");
        }
        node->name = take().text;
        // The object has to be child 0, with the arguments after it. call_form tells obj:name()
        // from obj:name, which both have no further children.
        adopt(*node, std::move(object));
        if (accept(TokenKind::open_paren)) {
            node->call_form = true;
            arguments_into(*node);
        }
        return node;
    }

    // Empty parentheses add no children, but a lone comma adds two omitted arguments: f(,) meets
    // the comma, then the closing parenthesis, and makes a node for each.
    void arguments_into(Node& node) {
        if (accept(TokenKind::close_paren)) {
            return;
        }
        do {
            adopt(node, argument());
        } while (accept(TokenKind::comma));
        expect(TokenKind::close_paren, ")");
    }

    // Looks at the token without taking it; the method chosen takes it and needs its position.
    NodePointer primary() {
        const Token& token = peek();
        switch (token.kind) {
        case TokenKind::number:
        case TokenKind::logical: return literal(token.value);
        case TokenKind::string: return literal(Value::character(token.text));
        case TokenKind::nil: return literal(Value());
        case TokenKind::open_paren: return parenthesised();
        case TokenKind::open_brace: return brace();
        case TokenKind::identifier: return name();
        case TokenKind::macro:
        case TokenKind::macro_name: return macro();
        case TokenKind::by_reference: fail("@ is only for arguments");
        case TokenKind::end: fail("expression expected");
        case TokenKind::unknown: fail_unknown();
        default: fail("syntax error");
        }
    }

    NodePointer literal(Value value) {
        auto node = make_node(NodeKind::literal, take().position);
        node->value = std::move(value);
        return node;
    }

    // A single expression is returned as it is, so the parentheses leave no node behind; only a
    // comma inside makes a sequence.
    NodePointer parenthesised() {
        const std::size_t position = take().position;
        NodePointer inner = expression();
        if (peek().kind == TokenKind::comma) {
            auto sequence = make_node(NodeKind::sequence, position);
            adopt(*sequence, std::move(inner));
            while (accept(TokenKind::comma)) {
                adopt(*sequence, expression());
            }
            inner = std::move(sequence);
        }
        expect(TokenKind::close_paren, ")");
        return inner;
    }

    // A | right after the brace marks a code block, so two tokens are needed to decide. Array
    // elements cannot be left out as arguments can: {1,,2} is a syntax error.
    NodePointer brace() {
        if (peek_after().kind == TokenKind::pipe) {
            return code_block();
        }
        auto node = make_node(NodeKind::array_literal, take().position);
        if (!accept(TokenKind::close_brace)) {
            do {
                adopt(*node, expression());
            } while (accept(TokenKind::comma));
            expect(TokenKind::close_brace, "}");
        }
        return node;
    }

    // {|a, b| x, y}: the parameters' names in the node's value (an array of texts).
    NodePointer code_block() {
        auto node = make_node(NodeKind::block, take().position);
        // This is the opening | that brace has already seen.
        take();
        ArrayElements parameters;
        if (!accept(TokenKind::pipe)) {
            do {
                if (peek().kind != TokenKind::identifier) {
                    fail("parameter name expected");
                }
                parameters.push_back(Value::character(take().text));
            } while (accept(TokenKind::comma));
            expect(TokenKind::pipe, "|");
        }
        node->value = Value::array(std::move(parameters));
        // The body needs at least one expression, so a block that closes right after its
        // parameters is a syntax error.
        do {
            adopt(*node, expression());
        } while (accept(TokenKind::comma));
        expect(TokenKind::close_brace, "}");
        return node;
    }

    // What follows the name decides its node: an alias arrow, an opening parenthesis for a call,
    // or otherwise a plain variable.
    NodePointer name() {
        const Token& token = take();
        if (peek().kind == TokenKind::alias) {
            return aliased(token);
        }
        if (peek().kind != TokenKind::open_paren) {
            auto node = make_node(NodeKind::variable, token.position);
            node->name = token.text;
            return node;
        }
        // The match is on the exact capitals. The number of arguments is not checked here.
        const bool conditional = token.text == "IIF" || token.text == "IF";
        auto node = make_node(conditional ? NodeKind::conditional : NodeKind::call, token.position);
        node->name = token.text;
        take();
        arguments_into(*node);
        return node;
    }

    // alias->name, alias->(expression); M-> names a memory variable and FIELD-> a field.
    NodePointer aliased(const Token& alias) {
        take();
        auto node = make_node(NodeKind::alias, alias.position);
        node->name = alias.text;
        if (peek().kind == TokenKind::open_paren) {
            adopt(*node, parenthesised());
            // Tells alias->(expression) from alias->name, since either way there is one child.
            node->call_form = true;
            return node;
        }
        if (peek().kind != TokenKind::identifier) {
            fail("field name expected after ->");
        }
        auto field = make_node(NodeKind::variable, peek().position);
        field->name = take().text;
        adopt(*node, std::move(field));
        return node;
    }

    // A macro_name token carries its name and a value, which is passed on to the node unread; a
    // bare & needs a name or a parenthesised expression after it. Either way the one child yields
    // what the macro is about.
    NodePointer macro() {
        if (peek().kind == TokenKind::macro_name) {
            const Token& token = take();
            auto node = make_node(NodeKind::macro, token.position);
            // The name begins one character after the start of the token.
            auto variable = make_node(NodeKind::variable, token.position + 1);
            variable->name = token.text;
            node->value = token.value;
            adopt(*node, std::move(variable));
            return node;
        }
        auto node = make_node(NodeKind::macro, take().position);
        if (peek().kind == TokenKind::open_paren) {
            adopt(*node, parenthesised());
        } else if (peek().kind == TokenKind::identifier) {
            auto variable = make_node(NodeKind::variable, peek().position);
            variable->name = take().text;
            adopt(*node, std::move(variable));
        } else {
            fail("variable name or '(' expected after &");
        }
        return node;
    }

    std::string_view text_;
    std::vector<Token> tokens_;
    // Index of the current token, kept below the token count by take; reset trusts the mark it is
    // given.
    std::size_t next_ = 0;
    int depth_ = 0;
};

NodePointer parse_expression(std::string_view text) {
    return ExpressionParser::Parser(text).whole_expression();
}

std::vector<NodePointer> parse_expression_list(std::string_view text) {
    return ExpressionParser::Parser(text).expression_list();
}

ExpressionParser::ExpressionParser(std::string_view text, std::vector<Token> tokens)
    : parser_(std::make_unique<Parser>(text, std::move(tokens))) {}
// Defined here because destroying the owned Parser needs its complete type.
ExpressionParser::~ExpressionParser() = default;
NodePointer ExpressionParser::expression() {
    return parser_->expression();
}
NodePointer ExpressionParser::argument() {
    return parser_->argument();
}
const Token& ExpressionParser::peek() const {
    return parser_->peek();
}
const Token& ExpressionParser::peek_after() const {
    return parser_->peek_after();
}
const Token& ExpressionParser::take() {
    return parser_->take();
}
bool ExpressionParser::accept(TokenKind kind) {
    return parser_->accept(kind);
}
std::size_t ExpressionParser::mark() const {
    return parser_->mark();
}
// The mark must come from this same parser, as it is a bare token index and is not checked.
void ExpressionParser::reset(std::size_t mark) {
    parser_->reset(mark);
}
std::string_view ExpressionParser::text() const {
    return parser_->text();
}
void ExpressionParser::fail(std::string message) const {
    parser_->fail(std::move(message));
}

// Copies the whole tree recursively, which the height limit keeps shallow for trees built by the
// parser. Children are appended directly, as their heights were settled when the source was built.
// A field added to Node has to be copied here too, or clones lose it.
NodePointer clone(const Node& node) {
    auto copy = std::make_unique<Node>();
    copy->kind = node.kind;
    copy->position = node.position;
    copy->operation = node.operation;
    copy->name = node.name;
    copy->value = node.value;
    copy->height = node.height;
    copy->prefix = node.prefix;
    copy->call_form = node.call_form;
    for (const auto& child : node.children) {
        copy->children.push_back(clone(*child));
    }
    return copy;
}

} // namespace runtime
