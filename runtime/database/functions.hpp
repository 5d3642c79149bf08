#pragma once
// The database functions as run-time built-ins, with the family's standard names, so that the
// language's commands lower to them: USE to DBUSEAREA, SKIP to DBSKIP, and so on. An argument
// that the family gives as a code block is taken here as the text of an expression, evaluated
// as a macro in the work area it applies to.
#include "runtime/symbol_table.hpp"

namespace runtime::database {

void bind_functions(SymbolTable& symbols);

} // namespace runtime::database
