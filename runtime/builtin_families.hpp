#pragma once
// The run time's built-in functions beside those of builtins.cpp, one family a file, each bound
// as a built-in (a library function of the same name takes its place).
#include "runtime/symbol_table.hpp"

#include <span>
#include <string_view>
#include <utility>

namespace runtime {

using BuiltinEntry = std::pair<std::string_view, Function>;

void bind_builtin_family(SymbolTable& symbols, std::span<const BuiltinEntry> family);

void bind_string_builtins(SymbolTable& symbols);
void bind_number_builtins(SymbolTable& symbols);
void bind_date_builtins(SymbolTable& symbols);
void bind_array_builtins(SymbolTable& symbols);
void bind_program_builtins(SymbolTable& symbols);
void bind_file_builtins(SymbolTable& symbols);
void bind_form_builtins(SymbolTable& symbols);

} // namespace runtime
