#pragma once
// The run time's built-in functions beside those of builtins.cpp, one family a file, each bound
// as a built-in (a library function of the same name takes its place).
#include "runtime/symbol_table.hpp"

#include <span>
#include <string_view>

namespace runtime {

// A built-in as its family's table binds it. A name that begins with "__" is what a command
// lowers to: its summary names the command and it has no arguments of its own to show.
struct BuiltinEntry {
    std::string_view name;
    std::string_view arguments;
    std::string_view summary;
    Function function;
};

// `family` names the family in the function reference (docs/functions.md).
void bind_builtin_family(SymbolTable& symbols, std::string_view family,
                         std::span<const BuiltinEntry> entries);

void bind_string_builtins(SymbolTable& symbols);
void bind_number_builtins(SymbolTable& symbols);
void bind_date_builtins(SymbolTable& symbols);
void bind_array_builtins(SymbolTable& symbols);
void bind_program_builtins(SymbolTable& symbols);
void bind_file_builtins(SymbolTable& symbols);
void bind_form_builtins(SymbolTable& symbols);

} // namespace runtime
