#pragma once
// The preprocessor: comments and `;` continuations out, directives obeyed, defines substituted,
// a source file turned into its logical lines, each with the file and line it starts on.
//
// Directives: #define NAME [text], #define NAME(a, b) text, #undef, #include "file",
// #ifdef/#ifndef/#else/#endif. inkey.ch and box.ch are built in. Defines are case-sensitive.
#include "runtime/errors.hpp"
#include "runtime/program.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

struct LogicalLine {
    std::size_t file = 0;
    std::size_t line = 0;
    std::string text;
};

// Finds an included file: its name as written and the file that includes it; nothing when it
// cannot be found.
using IncludeFinder =
    std::function<std::optional<SourceText>(std::string_view name, std::string_view including)>;

class Preprocessor {
  public:
    Preprocessor(IncludeFinder finder, CompileErrors& errors)
        : finder_(std::move(finder)), errors_(errors) {}

    // The logical lines of a file; `files` gains the names of the file and what it includes.
    std::vector<LogicalLine> run(const SourceText& source, std::vector<std::string>& files);

  private:
    struct Define {
        bool function_like = false;
        std::vector<std::string> parameters;
        std::string body;
    };
    struct FileState;

    void file(const SourceText& source, std::vector<std::string>& files,
              std::vector<LogicalLine>& out, int depth);
    void directive(FileState& state, std::string_view text, std::vector<std::string>& files,
                   std::vector<LogicalLine>& out, int depth);
    void define(FileState& state, std::string_view text);
    void include(FileState& state, std::string_view text, std::vector<std::string>& files,
                 std::vector<LogicalLine>& out, int depth);
    std::string substitute(std::string_view text, int depth) const;
    std::string expand_call(const Define& define, std::string_view text, std::size_t& at,
                            int depth) const;
    void error(const FileState& state, std::size_t column, std::string message,
               std::string_view text);

    IncludeFinder finder_;
    CompileErrors& errors_;
    std::map<std::string, Define> defines_;
};

// The text of a built-in header (inkey.ch, box.ch), by its name in any case.
std::optional<std::string_view> built_in_header(std::string_view name);

} // namespace runtime
