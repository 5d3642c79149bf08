#pragma once
// The database functions as run-time built-ins, with the family's standard names, and the
// language's database commands, which lower to them: USE to DBUSEAREA, SKIP to DBSKIP, and so
// on. An argument the family gives as a code block may also be the text of an expression,
// evaluated as a macro in the work area it applies to; a FOR or WHILE block that gives NIL
// (the block of a clause a command did not have) is no condition.
#include "runtime/commands.hpp"
#include "runtime/symbol_table.hpp"

namespace runtime::database {

void bind_functions(SymbolTable& symbols);
void add_commands(CommandTable& commands);

} // namespace runtime::database
