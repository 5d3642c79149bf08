#pragma once
// The built-ins of the language itself: blocks (EVAL, AEVAL, ASCAN and ASORT with a block), the
// program (PCOUNT, PROCNAME, PROCLINE, TYPE, ERRORBLOCK, BREAK, ERRORLEVEL), memory variables,
// and the run-time functions that the commands lower to (QOUT, DEVPOS, __SAY, DISPBOX, ...).
#include "runtime/symbol_table.hpp"

namespace runtime {

void bind_language_builtins(SymbolTable& symbols);
// SET(n [, value]) with a store of its own, until the settings store takes its place.
void bind_minimal_set(SymbolTable& symbols);

} // namespace runtime
