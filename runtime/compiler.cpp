/*
 * Turns source files, macro texts and single lines into trees whose names and calls are bound. A
 * file's logical lines go to a FileCompiler, which reads them in order, builds statements by
 * recursive descent over the structure keywords and hands each expression to a Resolver before it
 * leaves the line. The Resolver replaces names by frame slots, static slots, captured cells,
 * memory symbols or fields, using what the declarations read so far put in Scope and FileScope.
 * Calls are bound in a second pass, since a procedure may come after its call. Faults collect in a
 * shared list while compiling goes on.
 */
#include "runtime/compiler.hpp"

#include "runtime/parser.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace runtime {

// The name is reduced to its symbol form first, so spellings with the same symbol share one entry.
// Each symbol sits behind its own unique_ptr: nodes and statements keep the raw pointer, and it
// stays good as more names are added, for as long as the entry lives.
MemorySymbol* MemorySymbols::intern(std::string_view name) {
    const std::string key = SymbolTable::symbol_name(name);
    auto& symbol = symbols_[key];
    if (!symbol) {
        symbol = std::make_unique<MemorySymbol>();
        symbol->name = key;
    }
    return symbol.get();
}

// Looks without adding: a name that was not interned gives null, where intern would make an entry
// for it.
MemorySymbol* MemorySymbols::find(std::string_view name) const {
    const auto found = symbols_.find(SymbolTable::symbol_name(name));
    return found == symbols_.end() ? nullptr : found->second.get();
}

// Keeps what follows the last separator, up to its first dot: in `src/report.old.prg` the last
// separator is at 3, the base is `report.old.prg` and the result is the symbol of `report`.
// Without a separator the base is the whole text, and without a dot it is kept to its end.
std::string procedure_name_of_file(std::string_view file) {
    const std::size_t slash = file.find_last_of("/\\:");
    std::string_view base = slash == std::string_view::npos ? file : file.substr(slash + 1);
    base = base.substr(0, base.find('.'));
    return SymbolTable::symbol_name(base);
}

// Looks in the static procedures of the calling file, then the public procedures, then the
// run-time functions, so a procedure of the program hides a function of the same name. A file
// number beyond the table, such as std::size_t(-1), passes over the first step. When nothing has
// the name the result is false and the entry is null.
bool resolve_call(Node& call, std::size_t file, const Program& program,
                  const SymbolTable& functions) {
    const std::string name = SymbolTable::symbol_name(call.name);
    if (file < program.file_procedures.size()) {
        const auto& own = program.file_procedures[file];
        if (const auto found = own.find(name); found != own.end()) {
            call.procedure = found->second;
            return true;
        }
    }
    if (const auto found = program.public_procedures.find(name);
        found != program.public_procedures.end()) {
        call.procedure = found->second;
        return true;
    }
    call.entry = functions.entry(name);
    return call.entry != nullptr;
}

namespace {

// A function, a procedure or a block while it is compiled: where its names are.
struct Scope {
    Scope* enclosing = nullptr; // the code a block is written in
    // Name to frame slot. Names are resolved as the lines are read, so a name declared again gets
    // a new slot for the lines that follow, while nodes resolved earlier keep the old one.
    std::map<std::string, int> locals;
    // Name to a slot numbered across the whole program, not a place in this frame.
    std::map<std::string, int> statics;
    std::set<std::string> memvars;
    std::set<std::string> fields;
    // Where each captured name stands in `captures`, so that several uses of a variable in one
    // block share one cell.
    std::map<std::string, int> capture_index;
    std::vector<Capture> captures;
    // The next free slot while compiling, the size of the frame at the end. Parameters are entered
    // first and so take the slots from 0.
    int frame_size = 0;
};

// What the declarations ahead of the first procedure say for all of the file. `file` indexes both
// the program's list of files and its tables of static procedures.
struct FileScope {
    std::size_t file = 0;
    std::map<std::string, int> statics;
    std::set<std::string> memvars;
    std::set<std::string> fields;
};

std::string symbol(std::string_view name) {
    return SymbolTable::symbol_name(name);
}

NodePointer literal_node(Value value, std::size_t position) {
    auto node = std::make_unique<Node>();
    node->kind = NodeKind::literal;
    node->value = std::move(value);
    node->position = position;
    return node;
}

// The name is still unbound: the node has to go through a Resolver, which gives it its final kind.
NodePointer variable_node(std::string name, std::size_t position) {
    auto node = std::make_unique<Node>();
    node->kind = NodeKind::variable;
    node->name = std::move(name);
    node->position = position;
    return node;
}

// The children are the target, then the value. The height is one more than the taller child's (1
// and 3 give 4); it and the position are read before the children are moved away.
NodePointer assignment(NodePointer target, NodePointer value) {
    auto node = std::make_unique<Node>();
    node->kind = NodeKind::assign;
    node->position = target->position;
    node->height = std::max(target->height, value->height) + 1;
    node->children.push_back(std::move(target));
    node->children.push_back(std::move(value));
    return node;
}

// Resolves the names of expressions in a scope (null: a macro's, which sees memory variables and
// fields only).
class Resolver {
  public:
    Resolver(CompileContext context, const std::string* text) : context_(context), text_(text) {}

    // Left null for a macro, which then sees none of a file's statics or declarations.
    FileScope* file_scope = nullptr;

    // Rewrites the tree in place. Variables, blocks and aliases are taken apart from the rest
    // because a block's children belong to a new scope and an aliased name must not be looked up
    // like a plain one; other nodes just pass the scope on to their children.
    void resolve(Node& node, Scope* scope) {
        switch (node.kind) {
        case NodeKind::variable: variable(node, scope); return;
        case NodeKind::block: block(node, scope); return;
        case NodeKind::alias: alias(node, scope); return;
        default: break;
        }
        for (auto& child : node.children) {
            resolve(*child, scope);
        }
    }

  private:
    // The first match decides: a local of this scope, a static of this scope, a local captured
    // from the code around, a static of that code, a name declared MEMVAR, one declared FIELD, and
    // last a static of the file. A name that none of these knows becomes ambiguous, left open
    // between a memory variable and a field.
    void variable(Node& node, Scope* scope) {
        const std::string name = symbol(node.name);
        // Runs once for a scope and not at all for null. The code further out is reached through
        // capture, enclosing_static and declared, not by this loop.
        for (Scope* in = scope; in != nullptr; in = nullptr) {
            if (const auto local = in->locals.find(name); local != in->locals.end()) {
                node.kind = NodeKind::local;
                node.slot = local->second;
                return;
            }
            if (const auto found = in->statics.find(name); found != in->statics.end()) {
                node.kind = NodeKind::static_slot;
                node.slot = found->second;
                return;
            }
            const int captured = capture(*in, name);
            if (captured >= 0) {
                node.kind = NodeKind::upvalue;
                node.slot = captured;
                return;
            }
            // A static is in no frame, so a block uses its slot directly and needs no capture for
            // it.
            if (const int found = enclosing_static(*in, name); found >= 0) {
                node.kind = NodeKind::static_slot;
                node.slot = found;
                return;
            }
            if (declared(*in, &Scope::memvars, &FileScope::memvars, name)) {
                memory(node, NodeKind::memvar, name);
                return;
            }
            if (declared(*in, &Scope::fields, &FileScope::fields, name)) {
                node.kind = NodeKind::field;
                node.name = name;
                return;
            }
        }
        if (file_scope != nullptr) {
            if (const auto found = file_scope->statics.find(name);
                found != file_scope->statics.end()) {
                node.kind = NodeKind::static_slot;
                node.slot = found->second;
                return;
            }
        }
        memory(node, NodeKind::ambiguous, name);
    }

    void memory(Node& node, NodeKind kind, const std::string& name) {
        node.kind = kind;
        node.name = name;
        node.symbol = context_.memory.intern(name);
    }

    // The pointers to members let one search serve both MEMVAR and FIELD. It goes outward through
    // the enclosing code and ends at the file, so a declaration in a procedure also holds inside
    // its blocks.
    bool declared(const Scope& scope, std::set<std::string> Scope::*own,
                  std::set<std::string> FileScope::*file_wide, const std::string& name) const {
        for (const Scope* in = &scope; in != nullptr; in = in->enclosing) {
            if ((in->*own).contains(name)) {
                return true;
            }
        }
        return file_scope != nullptr && (file_scope->*file_wide).contains(name);
    }

    // Starts at the code around the scope, as the caller has already looked at the scope's own
    // statics. The nearest one wins; -1 means none.
    static int enclosing_static(const Scope& scope, const std::string& name) {
        for (const Scope* in = scope.enclosing; in != nullptr; in = in->enclosing) {
            if (const auto found = in->statics.find(name); found != in->statics.end()) {
                return found->second;
            }
        }
        return -1;
    }

    // The cell a block captures for a local of the code around it, -1 when none has it.
    static int capture(Scope& scope, const std::string& name) {
        // A scope with nothing around it, such as a procedure's, has nothing to capture from; this
        // also ends the recursion below.
        if (scope.enclosing == nullptr) {
            return -1;
        }
        // Without this, each use of the name would add another capture of the same variable.
        if (const auto known = scope.capture_index.find(name); known != scope.capture_index.end()) {
            return known->second;
        }
        // A capture is taken either from a local slot of the code just outside (true) or from a
        // capture of that code (false), so each block in between has to capture the variable as
        // well. With a local in slot 2 of a procedure, used in a block inside a block, the outer
        // block gets {true, 2} as its capture 0 and the inner one {false, 0}.
        Scope& outer = *scope.enclosing;
        Capture source;
        if (const auto local = outer.locals.find(name); local != outer.locals.end()) {
            source = {true, local->second};
        } else {
            const int outer_capture = capture(outer, name);
            if (outer_capture < 0) {
                return -1;
            }
            source = {false, outer_capture};
        }
        const int index = int(scope.captures.size());
        scope.captures.push_back(source);
        scope.capture_index[name] = index;
        return index;
    }

    // The parameters, held as an array of names in the node's value, take slots 0, 1 and so on of
    // a scope of their own. Under a macro the outer scope is null, so names other than parameters
    // find nothing to capture.
    void block(Node& node, Scope* scope) {
        Scope inner;
        inner.enclosing = scope;
        for (const Value& parameter : *node.value.as_array()) {
            inner.locals[symbol(parameter.as_character())] = inner.frame_size++;
        }
        for (auto& child : node.children) {
            resolve(*child, &inner);
        }
        // Made only after the children are resolved, because the captures are found on the way; a
        // nested block can add to this block's list too.
        node.block = std::make_shared<BlockCode>();
        node.block->parameter_count = inner.frame_size;
        node.block->captures = inner.captures;
        // Only the pointer is kept, so the text has to outlive the block's code.
        node.block->text = text_;
    }

    // `M->x` and `MEMVAR->x` become plain memory variables and `FIELD->x` a field, with the child
    // dropped once its name is copied. Other aliases stay alias nodes. The call form, an
    // expression evaluated under the alias, is kept as an alias node even for these names.
    void alias(Node& node, Scope* scope) {
        const std::string alias = symbol(node.name);
        if (!node.call_form && (alias == "M" || alias == "MEMVAR")) {
            Node& name = *node.children[0];
            node.kind = NodeKind::memvar;
            node.name = symbol(name.name);
            node.symbol = context_.memory.intern(node.name);
            node.children.clear();
            return;
        }
        if (!node.call_form && (alias == "FIELD" || alias == "_FIELD")) {
            node.kind = NodeKind::field;
            node.name = symbol(node.children[0]->name);
            node.children.clear();
            return;
        }
        node.name = alias;
        if (node.call_form) {
            resolve(*node.children[0], scope);
        } else {
            // Only brought to symbol form and not resolved: a local of the same name would
            // otherwise take the place of the aliased one.
            node.children[0]->name = symbol(node.children[0]->name);
        }
    }

    CompileContext context_;
    const std::string* text_;
};

// Closing words such as ENDIF and NEXT are here on purpose: a stray one is then sent to
// structure(), which refuses it, and is reported as unexpected instead of being parsed as an
// expression.
const std::string_view structure_words[] = {
    "IF",     "ELSEIF", "ELSE",       "ENDIF",       "END",     "DO",        "WHILE",   "ENDDO",
    "FOR",    "NEXT",   "CASE",       "OTHERWISE",   "ENDCASE", "BEGIN",     "RECOVER", "EXIT",
    "LOOP",   "RETURN", "PROCEDURE",  "FUNCTION",    "STATIC",  "LOCAL",     "PRIVATE", "PUBLIC",
    "MEMVAR", "FIELD",  "PARAMETERS", "ENDSEQUENCE", "DECLARE", "DIMENSION", "ENDFOR",
};

bool is_word(const Token& token, std::string_view keyword) {
    return token.kind == TokenKind::identifier && matches_keyword(token.text, keyword);
}

// A line that names a variable first and then assigns, indexes or sends is an expression even
// when the name is a keyword's.
bool expression_follows_name(const Token& after) {
    // An opening parenthesis is not among these, because `IF (x > 1)` has to start an IF, whereas
    // `if := 1` or `next[2]` is an expression.
    switch (after.kind) {
    case TokenKind::assign:
    case TokenKind::plus_assign:
    case TokenKind::minus_assign:
    case TokenKind::times_assign:
    case TokenKind::divide_assign:
    case TokenKind::increment:
    case TokenKind::decrement:
    case TokenKind::open_bracket:
    case TokenKind::send:
    case TokenKind::alias: return true;
    default: return false;
    }
}

// Thrown to leave a statement that cannot be compiled; the fault is in the list already.
struct StatementFault {};

// The line the file compiler stands at, and its tokens.
struct CurrentLine {
    // Points at the copy in the program's lines, which block code goes on using after the compiler
    // is gone. Adding a line there must therefore not move the ones before it.
    const std::string* text = nullptr;
    std::size_t number = 0;
    std::vector<Token> tokens;
};

// Reads one file's lines from first to last and never steps back. A method that handles a
// statement starts with next_ on its first line and leaves it after its last; names and conditions
// are resolved before the step, as resolving uses the current line's text.
class FileCompiler {
  public:
    FileCompiler(Program& program, CompileContext context, CompileErrors& errors,
                 std::vector<LogicalLine> lines, std::size_t file, bool is_first_file)
        : program_(program), context_(context), errors_(errors), lines_(std::move(lines)),
          is_first_file_(is_first_file) {
        file_scope_.file = file;
    }

    // The statements of the one line, at the top: no procedure, names are memory variables.
    Body top_statements() {
        Body statements;
        Scope scope;
        while (next_ < lines_.size()) {
            // A refused line has not been taken, so it is skipped here; otherwise the loop would
            // stand still.
            if (!statement_into(statements, scope)) {
                fault(first_token().position, "unexpected " + first_token().text);
                advance();
            }
        }
        return statements;
    }

    // Ahead of the first procedure, file-wide declarations are taken one line at a time; the first
    // other statement opens an implicit procedure, which runs on to the next procedure line. The
    // fault limit is shared by all files, so a program that has reached it compiles no more here.
    void run() {
        // Only ever grows: the file's own index must exist before a static procedure is entered,
        // and tables of earlier files must stay.
        program_.file_procedures.resize(
            std::max(program_.file_procedures.size(), file_scope_.file + 1));
        while (next_ < lines_.size() && errors_.errors.size() < most_compile_errors) {
            if (starts_procedure()) {
                procedure();
            } else if (!file_declaration()) {
                implicit_procedure();
            }
        }
    }

  private:
    // Tokenises a line on first use and keeps the result until next_ moves, so references to its
    // tokens hold only until the next line is asked for. There must be a line at next_; callers
    // test for the end first.
    CurrentLine& current() {
        if (!line_ || line_index_ != next_) {
            line_.emplace();
            line_index_ = next_;
            const LogicalLine& logical = lines_[next_];
            program_.lines.push_back(logical.text);
            line_->text = &program_.lines.back();
            line_->number = logical.line;
            try {
                line_->tokens = tokenise(*line_->text);
            } catch (const RuntimeError& error) {
                // A line that cannot be split into tokens still needs one, as first_token takes
                // the front without a test; an end token stands in after the fault is noted.
                line_->tokens = {Token{TokenKind::end, 1, {}, {}}};
                fault(error.position, error.message);
            }
        }
        return *line_;
    }
    const Token& first_token() { return current().tokens.front(); }
    const Token& second_token() {
        // A line of one token gives that token again, so callers may look at the second without
        // counting.
        auto& tokens = current().tokens;
        return tokens.size() > 1 ? tokens[1] : tokens.front();
    }

    void advance() { ++next_; }

    // At the end of the file, the fault is the last line's.
    void fault(std::size_t column, std::string message) {
        // Faults past the limit are dropped without a word; the loops that test the limit then
        // stop the compiling.
        if (errors_.errors.size() >= most_compile_errors || lines_.empty()) {
            return;
        }
        const LogicalLine& line = lines_[std::min(next_, lines_.size() - 1)];
        // Past the end the line shown is the last one, and a column of some other line would mean
        // nothing there, so it becomes 1. With 10 lines and next_ at 10, line index 9 is reported
        // at column 1.
        const std::size_t at = next_ < lines_.size() ? std::max<std::size_t>(column, 1) : 1;
        errors_.errors.push_back(
            {program_.files[file_scope_.file], line.line, at, std::move(message), line.text});
    }

    // `function := 1` is an assignment to a variable of that name and starts nothing. STATIC
    // counts only when PROCEDURE or FUNCTION follows; otherwise it declares variables.
    bool starts_procedure() {
        const Token& first = first_token();
        if (is_word(first, "PROCEDURE") || is_word(first, "FUNCTION")) {
            return !expression_follows_name(second_token());
        }
        return is_word(first, "STATIC") &&
               (is_word(second_token(), "PROCEDURE") || is_word(second_token(), "FUNCTION"));
    }

    // The size is tested first because starts_procedure reads the line at next_.
    bool is_end_of_procedure() { return next_ >= lines_.size() || starts_procedure(); }

    // A STATIC, MEMVAR or FIELD line before the first procedure: for the whole file.
    bool file_declaration() {
        // False leaves the line untouched, for an implicit procedure to begin with. A faulty
        // declaration still counts as one: its fault is noted by the helper and the line is
        // passed.
        const Token& first = first_token();
        if (expression_follows_name(second_token())) {
            return false;
        }
        if (is_word(first, "STATIC")) {
            statics(nullptr);
        } else if (is_word(first, "MEMVAR")) {
            names_into(file_scope_.memvars);
        } else if (is_word(first, "FIELD")) {
            names_into(file_scope_.fields);
        } else {
            return false;
        }
        advance();
        return true;
    }

    // Call it while next_ is still on the procedure's line, which is where the line number comes
    // from. The address goes into the tables and into call nodes, so adding further procedures
    // must not move this one.
    Procedure& new_procedure(std::string name, bool is_static) {
        program_.procedures.push_back({});
        Procedure& procedure = program_.procedures.back();
        procedure.name = symbol(name);
        procedure.file = file_scope_.file;
        procedure.line = lines_[std::min(next_, lines_.size() - 1)].line;
        procedure.is_static = is_static;
        // Static procedures are kept by file, so two files may each have one of the same name;
        // public names are shared by the whole program.
        auto& table =
            is_static ? program_.file_procedures[file_scope_.file] : program_.public_procedures;
        if (table.contains(procedure.name)) {
            // The first definition keeps the name. The second is still returned and compiled, so
            // faults in its body are reported as well.
            fault(1, procedure.name + " is defined twice");
        } else {
            table[procedure.name] = &procedure;
        }
        // The program starts at the first procedure of the first file, be it implicit or declared.
        if (is_first_file_ && program_.main == nullptr) {
            program_.main = &procedure;
        }
        return procedure;
    }

    // Statements outside a procedure form a public one named after the file, so other files can
    // call it by that name.
    void implicit_procedure() {
        Procedure& procedure =
            new_procedure(procedure_name_of_file(program_.files[file_scope_.file]), false);
        Scope scope;
        procedure_body(procedure, scope);
    }

    void procedure() {
        const bool is_static = is_word(first_token(), "STATIC");
        // One word is skipped, or two when STATIC comes first, to reach the name.
        ExpressionParser parser(*current().text, current().tokens);
        if (is_static) {
            parser.take();
        }
        parser.take();
        if (parser.peek().kind != TokenKind::identifier) {
            fault(parser.peek().position, "procedure name expected");
            advance();
            return;
        }
        Procedure& procedure = new_procedure(parser.take().text, is_static);
        Scope scope;
        try {
            if (parser.accept(TokenKind::open_paren)) {
                if (!parser.accept(TokenKind::close_paren)) {
                    do {
                        if (parser.peek().kind != TokenKind::identifier) {
                            parser.fail("parameter name expected");
                        }
                        // Each parameter takes the next slot: `FUNCTION f(a, b)` puts A in 0 and B
                        // in 1 and gives a parameter count of 2.
                        scope.locals[symbol(parser.take().text)] = scope.frame_size++;
                    } while (parser.accept(TokenKind::comma));
                    if (!parser.accept(TokenKind::close_paren)) {
                        parser.fail("')' expected");
                    }
                }
            }
            if (parser.peek().kind != TokenKind::end) {
                parser.fail("syntax error");
            }
        } catch (const RuntimeError& error) {
            // The procedure goes on with the parameters read so far, so that its body is checked
            // too.
            fault(error.position, error.message);
        }
        // Set before the body is compiled, because a PARAMETERS line tests it and may change it.
        procedure.parameter_count = scope.frame_size;
        advance();
        procedure_body(procedure, scope);
    }

    void procedure_body(Procedure& procedure, Scope& scope) {
        // Lets parameters() reach the procedure being compiled; null again once the body is done.
        procedure_ = &procedure;
        while (!is_end_of_procedure() && errors_.errors.size() < most_compile_errors) {
            if (!statement_into(procedure.body, scope)) {
                fault(first_token().position, "unexpected " + first_token().text);
                advance();
            }
        }
        // Known only now, as each LOCAL line in the body adds slots.
        procedure.frame_size = scope.frame_size;
        procedure_ = nullptr;
    }

    // The statements up to a line that one of the words starts (not taken).
    Body body(Scope& scope, std::initializer_list<std::string_view> ends,
              std::string_view expected) {
        // Nested structures take their own closing lines inside statement_into, so an end word met
        // here belongs to this structure. On return next_ is on that word's line, and the caller
        // may read it without testing for the end.
        Body statements;
        while (true) {
            // The throw leaves only the innermost open statement. The body around it then arrives
            // at the same test and reports its own word, so an unclosed IF in an unclosed DO WHILE
            // gives `ENDIF expected` and then `ENDDO expected`.
            if (is_end_of_procedure() || errors_.errors.size() >= most_compile_errors) {
                fault(1, std::string(expected) + " expected");
                throw StatementFault{};
            }
            const Token& first = first_token();
            if (!expression_follows_name(second_token()) &&
                std::any_of(ends.begin(), ends.end(),
                            [&](std::string_view end) { return is_word(first, end); })) {
                return statements;
            }
            if (!statement_into(statements, scope)) {
                // `first` can still be used, because a refused line was not taken and its tokens
                // are still the current ones.
                fault(first.position, "unexpected " + first.text);
                advance();
            }
        }
    }

    // False when the line closes a structure that is not open.
    bool statement_into(Body& statements, Scope& scope) {
        // Returns true also when the statement had a fault, since that has been noted and the
        // lines passed. False comes only from structure(), with next_ unchanged, and leaves the
        // line to the caller.
        const Token& first = first_token();
        const bool keyword_first =
            !expression_follows_name(second_token()) &&
            std::any_of(std::begin(structure_words), std::end(structure_words),
                        [&](std::string_view word) { return is_word(first, word); });
        Statement statement;
        // Taken before anything is parsed, since a structure moves next_ on to later lines.
        statement.line = current().number;
        statement.text = current().text;
        try {
            if (keyword_first) {
                if (!structure(statement, scope)) {
                    return false;
                }
            } else {
                simple(statement, scope);
                advance();
            }
        } catch (const RuntimeError& error) {
            // Such an error comes from parsing the line next_ still stands on, so that line is
            // skipped here.
            fault(error.position, error.message);
            advance();
            return true;
        } catch (const StatementFault&) {
            // No step here: by the time this is thrown next_ is already past the lines concerned
            // or at the end of the procedure.
            return true;
        }
        // STATIC, MEMVAR and FIELD lines only change the scopes and leave an expression statement
        // without nodes, which would have nothing to run.
        if (statement.kind != StatementKind::expression || !statement.nodes.empty()) {
            statements.push_back(std::move(statement));
        }
        return true;
    }

    ExpressionParser line_parser() { return ExpressionParser(*current().text, current().tokens); }

    // Takes the text for blocks from the current line, so it has to be called before advance();
    // after the last line there would be no text to take.
    void resolve(Node& node, Scope& scope) {
        Resolver resolver(context_, current().text);
        resolver.file_scope = &file_scope_;
        resolver.resolve(node, &scope);
    }

    void expect_end(ExpressionParser& parser) {
        if (parser.peek().kind != TokenKind::end) {
            parser.fail(parser.peek().kind == TokenKind::unknown
                            ? "unexpected character '" + parser.peek().text + "'"
                            : "syntax error");
        }
    }

    // An expression or a command.
    void simple(Statement& statement, Scope& scope) {
        ExpressionParser parser = line_parser();
        const Token& first = parser.peek();
        // A name followed by `(`, `=` or an assigning sign is taken as a call or an assignment
        // even when it is a command's keyword. A line that starts with a symbol such as `?` has no
        // such reading and always goes to the command table.
        const bool may_be_command = first.kind != TokenKind::identifier ||
                                    (!expression_follows_name(parser.peek_after()) &&
                                     parser.peek_after().kind != TokenKind::open_paren &&
                                     parser.peek_after().kind != TokenKind::equal);
        if (may_be_command && context_.commands.starts_command(first)) {
            // One command can become several expressions, which all go into the one statement in
            // order. When nothing matches, the same parser is used again below, which relies on it
            // still being at the start of the line.
            if (auto lowered = context_.commands.parse(parser)) {
                for (auto& node : *lowered) {
                    resolve(*node, scope);
                    statement.nodes.push_back(std::move(node));
                }
                return;
            }
            if (first.kind != TokenKind::identifier) {
                parser.fail("syntax error");
            }
        }
        NodePointer node = parser.expression();
        expect_end(parser);
        // At the start of a statement `=` assigns.
        if (node->kind == NodeKind::binary && node->operation == TokenKind::equal &&
            is_assignable(*node->children[0])) {
            node->kind = NodeKind::assign;
        }
        resolve(*node, scope);
        statement.nodes.push_back(std::move(node));
    }

    // DO WHILE and DO CASE are tested before the plain DO, which would otherwise call a procedure
    // named WHILE or CASE. Words that only close or divide a structure, and BEGIN without
    // SEQUENCE, fall through to false with next_ unmoved.
    bool structure(Statement& statement, Scope& scope) {
        const Token& first = first_token();
        const Token& second = second_token();
        if (is_word(first, "IF")) {
            if_chain(statement, scope);
        } else if (is_word(first, "DO") && is_word(second, "WHILE")) {
            while_loop(statement, scope, 2);
        } else if (is_word(first, "WHILE")) {
            while_loop(statement, scope, 1);
        } else if (is_word(first, "DO") && is_word(second, "CASE")) {
            do_case(statement, scope);
        } else if (is_word(first, "DO")) {
            do_procedure(statement, scope);
        } else if (is_word(first, "FOR")) {
            for_loop(statement, scope);
        } else if (is_word(first, "BEGIN") && is_word(second, "SEQUENCE")) {
            sequence(statement, scope);
        } else if (is_word(first, "EXIT") || is_word(first, "LOOP")) {
            statement.kind =
                is_word(first, "EXIT") ? StatementKind::exit_loop : StatementKind::next_loop;
            only_words(1);
        } else if (is_word(first, "RETURN")) {
            return_statement(statement, scope);
        } else if (is_word(first, "LOCAL")) {
            locals(statement, scope);
        } else if (is_word(first, "STATIC")) {
            // statics and names_into do not step to the next line themselves, as file_declaration
            // uses them too and steps on its own.
            statics(&scope);
            advance();
        } else if (is_word(first, "PRIVATE") || is_word(first, "PUBLIC") ||
                   is_word(first, "DECLARE") || is_word(first, "DIMENSION")) {
            memory_variables(statement, scope,
                             is_word(first, "PUBLIC") ? StatementKind::publics
                                                      : StatementKind::privates);
        } else if (is_word(first, "MEMVAR")) {
            names_into(scope.memvars);
            advance();
        } else if (is_word(first, "FIELD")) {
            names_into(scope.fields);
            advance();
        } else if (is_word(first, "PARAMETERS")) {
            parameters(statement, scope);
        } else {
            return false;
        }
        return true;
    }

    // The words of a line that has nothing after them.
    void only_words(std::size_t count) {
        // Anything after the counted words throws before the step, so the error is reported on
        // this line.
        ExpressionParser parser = line_parser();
        for (std::size_t i = 0; i < count; ++i) {
            parser.take();
        }
        expect_end(parser);
        advance();
    }

    // A line of `count` words, then anything (the name a NEXT or END repeats).
    void closing_line() { advance(); }

    // `words` is the number of keywords ahead of the condition: 2 for DO WHILE, 1 for WHILE, IF,
    // ELSEIF and CASE. It stays on the line; the caller moves on.
    NodePointer condition_after(std::size_t words, Scope& scope) {
        ExpressionParser parser = line_parser();
        for (std::size_t i = 0; i < words; ++i) {
            parser.take();
        }
        NodePointer node = parser.expression();
        expect_end(parser);
        resolve(*node, scope);
        return node;
    }

    // A condition whose line cannot be parsed leaves its place to a .F., so that the structure
    // is still followed.
    NodePointer guarded_condition(std::size_t words, Scope& scope) {
        try {
            return condition_after(words, scope);
        } catch (const RuntimeError& error) {
            fault(error.position, error.message);
            // Keeping a node here also keeps each condition paired with the body of the same
            // index.
            return literal_node(Value::logical(false), 1);
        }
    }

    void if_chain(Statement& statement, Scope& scope) {
        // nodes[i] is the condition of bodies[i], and one body more than there are nodes is the
        // ELSE part: IF, ELSEIF and ELSE give 2 nodes and 3 bodies.
        statement.kind = StatementKind::if_chain;
        statement.nodes.push_back(guarded_condition(1, scope));
        advance();
        while (true) {
            statement.bodies.push_back(body(scope, {"ELSEIF", "ELSE", "ENDIF", "END"}, "ENDIF"));
            // ELSE is a word of its own, not ELSEIF cut short.
            if (first_token().text != "ELSE" && is_word(first_token(), "ELSEIF")) {
                statement.nodes.push_back(guarded_condition(1, scope));
                advance();
                continue;
            }
            if (is_word(first_token(), "ELSE")) {
                advance();
                // Only ENDIF and END are accepted from here on, so a second ELSE or a later ELSEIF
                // is reported as unexpected.
                statement.bodies.push_back(body(scope, {"ENDIF", "END"}, "ENDIF"));
            }
            closing_line();
            return;
        }
    }

    void while_loop(Statement& statement, Scope& scope, std::size_t words) {
        // One condition and one body, the same for `DO WHILE` and a bare `WHILE`, which differ
        // only in the words to skip.
        statement.kind = StatementKind::do_while;
        statement.nodes.push_back(guarded_condition(words, scope));
        advance();
        statement.bodies.push_back(body(scope, {"ENDDO", "END", "ENDWHILE"}, "ENDDO"));
        closing_line();
    }

    void do_case(Statement& statement, Scope& scope) {
        // Uses the layout of an IF chain: each CASE adds a condition and a body, and OTHERWISE
        // adds the one body without a condition.
        statement.kind = StatementKind::if_chain;
        only_words(2);
        // Nothing may stand between DO CASE and its first branch. What is found there is compiled
        // to keep step with the structure, then reported and dropped.
        Body before = body(scope, {"CASE", "OTHERWISE", "ENDCASE", "END"}, "ENDCASE");
        if (!before.empty()) {
            fault(1, "CASE expected");
        }
        while (is_word(first_token(), "CASE")) {
            statement.nodes.push_back(guarded_condition(1, scope));
            advance();
            statement.bodies.push_back(
                body(scope, {"CASE", "OTHERWISE", "ENDCASE", "END"}, "ENDCASE"));
        }
        if (is_word(first_token(), "OTHERWISE")) {
            advance();
            statement.bodies.push_back(body(scope, {"ENDCASE", "END"}, "ENDCASE"));
        }
        closing_line();
    }

    // The nodes are the variable, the start, the end and, only with STEP, the step: `FOR i := 1 TO
    // 10 STEP 2` gives 4 nodes and without STEP there are 3.
    void for_loop(Statement& statement, Scope& scope) {
        statement.kind = StatementKind::for_loop;
        try {
            ExpressionParser parser = line_parser();
            parser.take();
            if (parser.peek().kind != TokenKind::identifier) {
                parser.fail("variable name expected");
            }
            const Token& name = parser.take();
            NodePointer variable = variable_node(name.text, name.position);
            if (!parser.accept(TokenKind::assign) && !parser.accept(TokenKind::equal)) {
                parser.fail("':=' expected");
            }
            NodePointer start = parser.expression();
            if (!is_word(parser.peek(), "TO")) {
                parser.fail("TO expected");
            }
            parser.take();
            NodePointer end = parser.expression();
            NodePointer step;
            if (is_word(parser.peek(), "STEP")) {
                parser.take();
                step = parser.expression();
            }
            expect_end(parser);
            // The parts are resolved only when the whole line has parsed; a step that was not
            // given is null and is passed over.
            for (NodePointer* part : {&variable, &start, &end, &step}) {
                if (*part) {
                    resolve(**part, scope);
                }
            }
            statement.nodes.push_back(std::move(variable));
            statement.nodes.push_back(std::move(start));
            statement.nodes.push_back(std::move(end));
            if (step) {
                statement.nodes.push_back(std::move(step));
            }
        } catch (const RuntimeError& error) {
            fault(error.position, error.message);
            // Empty nodes mark a faulty header. The body is still compiled up to NEXT, so that its
            // faults are found and NEXT is not taken for a stray word.
            statement.nodes.clear();
        }
        advance();
        statement.bodies.push_back(body(scope, {"NEXT", "ENDFOR"}, "NEXT"));
        closing_line();
        // The loop has been read past its NEXT; the throw now drops the statement without a second
        // fault.
        if (statement.nodes.empty()) {
            throw StatementFault{};
        }
    }

    // bodies[0] is the guarded part and bodies[1], when there, the RECOVER part. A node is present
    // only for `RECOVER USING name`, and holds the variable.
    void sequence(Statement& statement, Scope& scope) {
        statement.kind = StatementKind::sequence;
        only_words(2);
        statement.bodies.push_back(body(scope, {"RECOVER", "END", "ENDSEQUENCE"}, "END"));
        if (is_word(first_token(), "RECOVER")) {
            ExpressionParser parser = line_parser();
            parser.take();
            if (is_word(parser.peek(), "USING")) {
                parser.take();
                if (parser.peek().kind != TokenKind::identifier) {
                    // Noted and not thrown, so the RECOVER body is still read up to its END.
                    fault(parser.peek().position, "variable name expected");
                } else {
                    const Token& name = parser.take();
                    NodePointer variable = variable_node(name.text, name.position);
                    resolve(*variable, scope);
                    statement.nodes.push_back(std::move(variable));
                }
            }
            advance();
            statement.bodies.push_back(body(scope, {"END", "ENDSEQUENCE"}, "END"));
        }
        closing_line();
    }

    // DO name [WITH arguments]: plain variables go by reference, anything else by value.
    void do_procedure(Statement& statement, Scope& scope) {
        ExpressionParser parser = line_parser();
        parser.take();
        auto call = std::make_unique<Node>();
        call->kind = NodeKind::call;
        call->position = parser.peek().position;
        if (parser.peek().kind == TokenKind::identifier) {
            call->name = parser.take().text;
        } else if (parser.peek().kind == TokenKind::macro_name ||
                   parser.peek().kind == TokenKind::macro) {
            // DO &name: the procedure the macro's text names, found when it runs.
            NodePointer macro = parser.expression();
            if (macro->kind != NodeKind::macro) {
                parser.fail("procedure name expected");
            }
            // The prefix mark says that children[0] gives the procedure and the arguments start at
            // children[1]. resolve_calls passes such a call by, as its name is not known yet.
            call->prefix = true;
            call->children.push_back(std::move(macro));
        } else {
            parser.fail("procedure name expected");
        }
        if (is_word(parser.peek(), "WITH")) {
            parser.take();
            do {
                call->children.push_back(do_argument(parser));
            } while (parser.accept(TokenKind::comma));
        }
        expect_end(parser);
        // Binds the arguments and the macro; the procedure's name is bound later by resolve_calls.
        resolve(*call, scope);
        statement.nodes.push_back(std::move(call));
        advance();
    }

    static NodePointer do_argument(ExpressionParser& parser) {
        // Only a name standing alone up to a comma or the line's end is a reference: in `DO p WITH
        // a, b + 1` the first argument is one and the second is not. The variable is a child of
        // the node, so the Resolver binds it like any other.
        if (parser.peek().kind == TokenKind::identifier &&
            (parser.peek_after().kind == TokenKind::comma ||
             parser.peek_after().kind == TokenKind::end)) {
            const Token& name = parser.take();
            auto reference = std::make_unique<Node>();
            reference->kind = NodeKind::reference;
            reference->position = name.position;
            reference->name = name.text;
            reference->children.push_back(variable_node(name.text, name.position));
            return reference;
        }
        return parser.argument();
    }

    void return_statement(Statement& statement, Scope& scope) {
        statement.kind = StatementKind::return_from;
        ExpressionParser parser = line_parser();
        parser.take();
        // A bare RETURN leaves the statement without nodes, which sets it apart from one that
        // gives a value.
        if (parser.peek().kind != TokenKind::end) {
            NodePointer value = parser.expression();
            expect_end(parser);
            resolve(*value, scope);
            statement.nodes.push_back(std::move(value));
        }
        advance();
    }

    // name [:= value] or name[dimensions], separated by commas.
    struct Declared {
        Token name;
        // Null when the declaration gives neither a value nor dimensions; each kind of declaration
        // decides what that means.
        NodePointer value;
    };

    // Parses the whole line before anything is declared, so a line with a fault in it adds no
    // names. The values are not resolved yet; the caller does that in its own scope.
    std::vector<Declared> declarations(ExpressionParser& parser) {
        std::vector<Declared> declared;
        do {
            if (parser.peek().kind != TokenKind::identifier) {
                parser.fail("variable name expected");
            }
            Declared entry{parser.take(), nullptr};
            if (parser.accept(TokenKind::assign)) {
                entry.value = parser.expression();
            } else if (parser.accept(TokenKind::open_bracket)) {
                // `a[3, 4]` is turned into a value, a call of __DIMENSION with 3 and 4 as its
                // arguments, so an array needs no handling of its own in the callers.
                auto dimension = std::make_unique<Node>();
                dimension->kind = NodeKind::call;
                dimension->name = "__DIMENSION";
                dimension->position = entry.name.position;
                do {
                    dimension->children.push_back(parser.expression());
                } while (parser.accept(TokenKind::comma));
                if (!parser.accept(TokenKind::close_bracket)) {
                    parser.fail("']' expected");
                }
                entry.value = std::move(dimension);
            }
            declared.push_back(std::move(entry));
        } while (parser.accept(TokenKind::comma));
        expect_end(parser);
        return declared;
    }

    // LOCAL becomes ordinary assignments, so it takes effect each time the line runs. A name
    // without a value is assigned an empty Value, which keeps it from holding what an earlier pass
    // of a loop left there.
    void locals(Statement& statement, Scope& scope) {
        ExpressionParser parser = line_parser();
        parser.take();
        for (Declared& entry : declarations(parser)) {
            NodePointer value =
                entry.value ? std::move(entry.value) : literal_node(Value(), entry.name.position);
            // The value is resolved before the name is entered: in `LOCAL x := x` the right side
            // means the x known before this line. Names earlier in the same list are already
            // visible.
            resolve(*value, scope);
            scope.locals[symbol(entry.name.text)] = scope.frame_size++;
            NodePointer target = variable_node(entry.name.text, entry.name.position);
            resolve(*target, scope);
            statement.nodes.push_back(assignment(std::move(target), std::move(value)));
        }
        advance();
    }

    // STATIC in a procedure (scope) or for the whole file (null).
    void statics(Scope* scope) {
        // Errors are caught here because file_declaration has no handler above it; the line is
        // left for the caller to pass.
        try {
            ExpressionParser parser = line_parser();
            parser.take();
            for (Declared& entry : declarations(parser)) {
                // Numbered across the whole program, so statics of the same name in different
                // procedures or files have slots of their own.
                const int slot = program_.static_count++;
                Statement initialiser;
                initialiser.line = current().number;
                initialiser.text = current().text;
                if (entry.value) {
                    // An initialiser is run from the program's list and not in the procedure, so
                    // it is resolved in an empty scope and cannot bind to the procedure's locals.
                    // File-wide statics declared before it can still be seen.
                    Scope none;
                    resolve(*entry.value, none);
                    auto target = std::make_unique<Node>();
                    target->kind = NodeKind::static_slot;
                    target->slot = slot;
                    target->position = entry.name.position;
                    initialiser.nodes.push_back(
                        assignment(std::move(target), std::move(entry.value)));
                    // Only a static with a value gets an entry, and the entries keep the order of
                    // the source.
                    program_.static_initialisers.push_back(std::move(initialiser));
                }
                (scope != nullptr ? scope->statics : file_scope_.statics)[symbol(entry.name.text)] =
                    slot;
            }
        } catch (const RuntimeError& error) {
            fault(error.position, error.message);
        }
    }

    // Fills a set of names and makes no statement. Names ahead of a fault stay in the set, and as
    // in statics the caller passes the line.
    void names_into(std::set<std::string>& names) {
        try {
            ExpressionParser parser = line_parser();
            parser.take();
            do {
                if (parser.peek().kind != TokenKind::identifier) {
                    parser.fail("variable name expected");
                }
                names.insert(symbol(parser.take().text));
            } while (parser.accept(TokenKind::comma));
            expect_end(parser);
        } catch (const RuntimeError& error) {
            fault(error.position, error.message);
        }
    }

    // symbols[i] goes with nodes[i]; a name without a value gets a missing-argument node to keep
    // the two in step, so `PRIVATE a, b := 2` gives A with a missing value and B with 2. The names
    // are not entered in the scope's MEMVAR set, so later uses are resolved as if this line were
    // not there.
    void memory_variables(Statement& statement, Scope& scope, StatementKind kind) {
        statement.kind = kind;
        ExpressionParser parser = line_parser();
        parser.take();
        for (Declared& entry : declarations(parser)) {
            statement.symbols.push_back(context_.memory.intern(entry.name.text));
            NodePointer value =
                entry.value ? std::move(entry.value) : make_missing(entry.name.position);
            resolve(*value, scope);
            statement.nodes.push_back(std::move(value));
        }
        advance();
    }

    static NodePointer make_missing(std::size_t position) {
        auto node = std::make_unique<Node>();
        node->kind = NodeKind::missing_argument;
        node->position = position;
        return node;
    }

    // Unlike the parameters in parentheses, these are memory variables: the symbols say where the
    // arguments go, and the names count as declared MEMVAR for the lines that follow.
    void parameters(Statement& statement, Scope& scope) {
        statement.kind = StatementKind::parameters;
        ExpressionParser parser = line_parser();
        parser.take();
        do {
            if (parser.peek().kind != TokenKind::identifier) {
                parser.fail("variable name expected");
            }
            const std::string name = symbol(parser.take().text);
            statement.symbols.push_back(context_.memory.intern(name));
            scope.memvars.insert(name);
        } while (parser.accept(TokenKind::comma));
        expect_end(parser);
        if (procedure_ != nullptr) {
            // The arguments land in the frame's first slots, which PARAMETERS reads.
            const int wanted = int(statement.symbols.size());
            // Only when no slot has been given out yet can the first ones be kept for the
            // arguments. `PARAMETERS a, b` then sets both counts to 2, and the next LOCAL takes
            // slot 2. With parameters or locals already there, the counts stay as they are.
            if (procedure_->parameter_count == 0 && scope.locals.empty()) {
                scope.frame_size = std::max(scope.frame_size, wanted);
                procedure_->parameter_count = wanted;
            }
        }
        advance();
    }

    Program& program_;
    CompileContext context_;
    CompileErrors& errors_;
    std::vector<LogicalLine> lines_;
    bool is_first_file_;
    FileScope file_scope_;
    // Index of the line being compiled; it equals the number of lines once all are read.
    std::size_t next_ = 0;
    std::optional<CurrentLine> line_;
    // The line that line_ was made from. current() compares it with next_, so advance() need not
    // clear the tokens.
    std::size_t line_index_ = 0;
    Procedure* procedure_ = nullptr;
};

} // namespace

namespace {

// Calls name procedures that may come later in the program: they are resolved once all is
// compiled.
void resolve_calls(Node& node, std::size_t file, const Program& program,
                   const SymbolTable& functions) {
    // The result is not looked at: a call that finds nothing keeps a null entry and is no compile
    // error. A call whose procedure comes from a macro has no name to look up.
    if (node.kind == NodeKind::call && !node.prefix) {
        resolve_call(node, file, program, functions);
    }
    for (auto& child : node.children) {
        resolve_calls(*child, file, program, functions);
    }
}

void resolve_calls(Body& body, std::size_t file, const Program& program,
                   const SymbolTable& functions) {
    for (Statement& statement : body) {
        for (auto& node : statement.nodes) {
            resolve_calls(*node, file, program, functions);
        }
        // The bodies of IF, loops and sequences hold statements of their own, to any depth.
        for (Body& inner : statement.bodies) {
            resolve_calls(inner, file, program, functions);
        }
    }
}

} // namespace

// All files are compiled before the first call is bound, and a fault in one does not keep the next
// from being read. Callers have to look at `errors`, since nothing is thrown for a fault in a
// statement.
void compile_program(Program& program, const std::vector<SourceText>& files,
                     const IncludeFinder& finder, CompileContext context, CompileErrors& errors) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        Preprocessor preprocessor(finder, errors);
        // Read before the preprocessor is handed the list of files, which it can add to, so that
        // this is the index the file itself gets.
        const std::size_t file = program.files.size();
        std::vector<LogicalLine> lines = preprocessor.run(files[i], program.files);
        // Lines of included files count as the including file's procedures' lines.
        FileCompiler(program, context, errors, std::move(lines), file, i == 0).run();
    }
    for (Procedure& procedure : program.procedures) {
        resolve_calls(procedure.body, procedure.file, program, context.functions);
    }
    // The initialisers of all files share one list and carry no file, so the number given matches
    // no table and only public procedures and functions are found.
    resolve_calls(program.static_initialisers, std::size_t(-1), program, context.functions);
}

// With neither scope nor file, names outside a block's parameters become ambiguous unless an alias
// settles them. `owner` is the text that blocks in the macro point at and has to outlive them.
// Errors in the text are thrown, not collected.
NodePointer compile_macro(std::string_view text, const std::string* owner, Program& program,
                          CompileContext context) {
    NodePointer node = parse_expression(text);
    Resolver resolver(context, owner);
    resolver.resolve(*node, nullptr);
    resolve_calls(*node, std::size_t(-1), program, context.functions);
    return node;
}

// Goes through the same FileCompiler as a file, with one logical line numbered 1. The text is
// copied into the program's lines, so blocks made here do not depend on `line` afterwards.
Body compile_line(const std::string* line, Program& program, CompileContext context) {
    CompileErrors errors;
    const std::size_t file = program.files.size();
    // A nameless file stands in during the compile, because fault() looks up a file name by index.
    program.files.push_back("");
    program.file_procedures.resize(file + 1);
    FileCompiler compiler(program, context, errors, {{file, 1, *line}}, file, false);
    Body statements = compiler.top_statements();
    // Taken off before the throw below, so the list of files is as it was even when the line has a
    // fault.
    program.files.pop_back();
    program.file_procedures.pop_back();
    if (!errors.errors.empty()) {
        // Only the first fault is passed on, as an exception with its column, the rest being
        // dropped.
        const CompileError& first = errors.errors.front();
        throw RuntimeError{first.message, *line, first.column};
    }
    resolve_calls(statements, std::size_t(-1), program, context.functions);
    return statements;
}

} // namespace runtime
