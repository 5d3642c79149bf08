#pragma once
// The machine that runs compiled programs (runtime/program.hpp), and the language's macro
// evaluation. It walks the resolved trees: locals live in frame slots of one value stack,
// statics in the program's slots, privates and publics in interned symbols with a stack of the
// bindings they hide (shallow binding), captured locals in shared cells.
//
// A line given to execute() is a program's statement at the top: assignments, commands, ? and
// ??, with // starting a comment outside strings.
#include "runtime/collector.hpp"
#include "runtime/compiler.hpp"
#include "runtime/errors.hpp"
#include "runtime/program.hpp"
#include "runtime/value.hpp"
#include "runtime/work_areas.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace runtime {

class Runtime;

// BREAK([value]): to the innermost BEGIN SEQUENCE.
struct BreakSignal {
    Value value;
};

// QUIT, CANCEL: the program ends with this exit code.
struct QuitSignal {
    std::uint8_t code = 0;
};

enum class Scope { private_, public_ };

class Interpreter {
  public:
    // Calls nested deeper than this end the program with an error instead of the host's stack.
    static constexpr std::size_t deepest_calls = 12'000;

    explicit Interpreter(Runtime& runtime);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Compiles the files (the first holds the main procedure), in place of any program compiled
    // before; the faults, empty when it compiled.
    CompileErrors compile(const std::vector<SourceText>& files, const IncludeFinder& finder);
    // Initialises the statics and runs the main procedure. Throws RuntimeError, QuitSignal.
    void run_main();

    // Macro evaluation: the value of an expression, compiled once per text. Throws RuntimeError.
    Value evaluate(std::string_view expression);
    // A statement at the top. Throws RuntimeError.
    void execute(std::string_view line);
    // EVAL: a code block with arguments.
    Value evaluate_block(const Value& block, std::span<const Value> arguments);
    // A procedure or function of the program, a library function or a built-in, by name.
    Value call_function(std::string_view name, std::span<const Value> arguments);

    // Memory variables; names as the symbol table keeps them (upper case, 10 significant).
    std::shared_ptr<Value> find_variable(std::string_view name) const;
    // Created as a private NIL when none is visible.
    std::shared_ptr<Value> variable(std::string_view name);
    // The visible privates and publics, by name.
    std::vector<std::pair<std::string, Value>> memory_variables() const;
    void assign_memory_variable(std::string_view name, Value value, Scope scope);
    // RELEASE ALL [LIKE|EXCEPT]: the current procedure's privates whose names match (or not)
    // the skeleton (* and ? wildcards) become NIL.
    void release_privates(std::string_view like, std::string_view except);
    void release(std::string_view name);

    Value error_block() const { return error_block_; }
    void set_error_block(Value block) { error_block_ = std::move(block); }
    void set_work_areas(WorkAreas* areas) { work_areas_ = areas; }
    WorkAreas* work_areas() const { return work_areas_; }
    std::uint8_t error_level() const { return error_level_; }
    void set_error_level(std::uint8_t level) { error_level_ = level; }

    // Of the procedure `level` calls out (0 the current one): its name and the line it stands
    // at; "" when there is none.
    std::string procedure_name(std::size_t level) const;
    std::size_t procedure_line(std::size_t level) const;
    // The arguments the current procedure was called with.
    std::size_t argument_count() const;
    // TYPE(text): the type letter of what the text gives, privates, publics and fields only.
    std::string type_of_text(std::string_view text);

    // The error object of a run-time error.
    Value error_object(const RuntimeError& error) const;

    Runtime& runtime() { return runtime_; }

    class Machine;

  private:
    Runtime& runtime_;
    Program program_;
    MemorySymbols memory_;
    std::unique_ptr<Machine> machine_;
    std::unordered_map<std::string, NodePointer> macros_;
    std::unordered_map<std::string, std::pair<std::unique_ptr<std::string>, Body>> lines_;
    Value error_block_;
    WorkAreas* work_areas_ = nullptr;
    std::uint8_t error_level_ = 0;
    int macro_depth_ = 0;
    Collector collector_;

    friend class Machine;
};

} // namespace runtime
