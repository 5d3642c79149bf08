#pragma once
// The built-ins of the language itself: blocks (EVAL, AEVAL, ASCAN and ASORT with a block), the
// program (PCOUNT, PROCNAME, PROCLINE, TYPE, ERRORBLOCK, BREAK, ERRORLEVEL), memory variables,
// and the run-time functions that the commands lower to (__SAY, DISPBOX, ...); QOUT, DEVPOS,
// SET and the rest of the program's functions are the families of builtin_families.hpp.
#include "runtime/symbol_table.hpp"

namespace runtime {

void bind_language_builtins(SymbolTable& symbols);

} // namespace runtime
