#pragma once
// The faults of the run time and of the programs it runs: what the lexer, the parser, the
// compiler and the machine throw, without their headers.
#include <cstddef>
#include <string>
#include <vector>

namespace runtime {

// A fault the run time cannot recover from; it ends the program with this message.
struct InternalError {
    std::string message;
};

// A text that cannot be parsed or evaluated: what went wrong, the text, and the place in it
// (counted from 1). Operators and built-ins leave the place 0 and the evaluator fills it in; the
// machine adds the source line and the procedures under way.
struct RuntimeError {
    explicit RuntimeError(std::string what, std::string in_text = {}, std::size_t at = 0)
        : message(std::move(what)), text(std::move(in_text)), position(at) {}

    std::string message;
    std::string text;
    std::size_t position = 0;
    // The line of the source file, 0 when the text is no program's (a macro typed at run time).
    std::size_t line = 0;
    // "NAME(line)" of each procedure under way, innermost first.
    std::vector<std::string> called_from;
    // Offered to the error block (or to be shown) already, on its way out.
    bool offered = false;

    // "Error: <message> at position <n> in: <text>".
    std::string describe() const;
};

// A fault found while compiling a program, before anything runs.
struct CompileError {
    std::string file;
    std::size_t line = 0;
    std::size_t column = 0;
    std::string message;
    std::string source_line;

    // "FILE: Error: <message> at position <column> in: <line> (line <n>)", then the line again
    // with a mark under the column.
    std::string describe() const;
};

// Up to this many compile errors are reported before the compiler gives up.
inline constexpr std::size_t most_compile_errors = 20;

struct CompileErrors {
    std::vector<CompileError> errors;
    std::string describe() const;
};

} // namespace runtime
