#pragma once
// The commands of the language, each lowered to calls of run-time functions by one entry of a
// table: a pattern of keywords and clauses, and the calls it becomes.
//
// Pattern: words (matched in any case and abbreviated to four letters or more), the symbols
// `@ , ? ?? ! =`, clauses `<name>` or `<name:kind>` and optional groups `[...]` (a run of groups
// matches in any order). Clause kinds: (none) an expression; list: expressions separated by
// commas; text: the raw text up to the next keyword of the command (a quoted string or an
// expression in parentheses as it stands); name: an identifier as a text (or a string or an
// expression in parentheses); var: a variable to assign; ref: a variable by reference; switch:
// ON, OFF or an expression in parentheses, as .T./.F.; flag: .T. when its group is there;
// names: identifiers separated by commas, as texts.
//
// Lowering: expressions separated by `;`, naming the clauses as <name>; a clause that is not
// there gives NIL (a list, nothing; a flag, .F.). <name>(...) calls the function a name clause
// names.
#include "runtime/parser.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

struct CommandForm {
    std::string_view pattern;
    std::string_view lowering;
};

class CommandTable {
  public:
    // With the language's own commands.
    CommandTable();
    ~CommandTable();
    CommandTable(const CommandTable&) = delete;
    CommandTable& operator=(const CommandTable&) = delete;

    // A command of its own, tried before the ones there already (so that a fuller form of a
    // command can take the place of a plainer one).
    void add(std::string pattern, std::string lowering);
    // Is the word the first keyword of a command?
    bool starts_command(const Token& first) const;
    // The command on the parser's tokens, as expressions; nothing when no command matches.
    // Throws RuntimeError for a clause that is not well formed.
    std::optional<std::vector<NodePointer>> parse(ExpressionParser& parser) const;

    struct Entry;

  private:
    std::vector<std::unique_ptr<Entry>> entries_;
};

// Is `word` (upper case) the keyword or an abbreviation of it to four letters or more?
bool matches_keyword(std::string_view word, std::string_view keyword);

} // namespace runtime
