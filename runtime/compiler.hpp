#pragma once
// The compiler: logical lines to procedures of statements, names resolved. Every statement of
// every file is parsed before anything runs; faults are collected (up to 20) with their file,
// line and column.
#include "runtime/commands.hpp"
#include "runtime/preprocessor.hpp"
#include "runtime/program.hpp"
#include "runtime/symbol_table.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace runtime {

// The interned memory variables.
class MemorySymbols {
  public:
    MemorySymbol* intern(std::string_view name);
    MemorySymbol* find(std::string_view name) const;
    template <typename Visit> void each(Visit&& visit) const {
        for (const auto& [name, symbol] : symbols_) {
            visit(*symbol);
        }
    }

  private:
    std::unordered_map<std::string, std::unique_ptr<MemorySymbol>> symbols_;
};

struct CompileContext {
    MemorySymbols& memory;
    const SymbolTable& functions;
    const CommandTable& commands;
};

// Compiles the files of one program.
void compile_program(Program& program, const std::vector<SourceText>& files,
                     const IncludeFinder& finder, CompileContext context, CompileErrors& errors);

// A macro's expression, or the statements of one line run at the top (no procedure of its own):
// names are memory variables or fields. Throws RuntimeError.
NodePointer compile_macro(std::string_view text, const std::string* owner, Program& program,
                          CompileContext context);
Body compile_line(const std::string* line, Program& program, CompileContext context);

// Resolves a call's name in the program (a STATIC one of `file` first), then in the symbol
// table; false when nothing has it yet.
bool resolve_call(Node& call, std::size_t file, const Program& program,
                  const SymbolTable& functions);

// The name of the implicit procedure of a file: its name without folders and extension.
std::string procedure_name_of_file(std::string_view file);

} // namespace runtime
