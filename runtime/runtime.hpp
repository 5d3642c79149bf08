#pragma once
// The run time: it starts the program, owns the symbol table, the interpreter, the allocator,
// the hot keys and the file routines, does all of its screen output and keyboard input through
// the terminal driver, and ends the program through DOS.
//
// Start-up: the DOS version, the program's memory block cut to its image and the heap taken
// from DOS, the library's functions bound, terminal initialised, Ctrl-C handler installed,
// standard printer opened, library start-up, the type-ahead ring handed to the terminal.
// Then the program's code (a script). Exit: files closed, library shutdown, exit through DOS.
#include "guest/program.hpp"
#include "runtime/allocator.hpp"
#include "runtime/commands.hpp"
#include "runtime/critical_error_handler.hpp"
#include "runtime/extend.hpp"
#include "runtime/file_routines.hpp"
#include "runtime/hot_keys.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/program_state.hpp"
#include "runtime/settings.hpp"
#include "runtime/symbol_table.hpp"
#include "runtime/terminal_interface.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace runtime {

namespace database {
class Workspace;
}

// What the menu program's native library gives the run time.
class Library {
  public:
    virtual ~Library() = default;
    // Its functions, bound before start-up (as the linker binds them).
    virtual void bind(SymbolTable& symbols) = 0;
    virtual void start_up() = 0;
    virtual void shut_down() = 0;
};

struct DosVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};

struct TypeAheadRing {
    guest::FarPtr buffer;
    std::uint16_t size = 0; // bytes; 0: no ring
};

struct RuntimeOptions {
    // The ring holds size / 2 - 1 keys: 15 keys take 32 bytes.
    std::uint16_t type_ahead_keys = 15;
    // The program's memory block is cut to this (PSP included) so that DOS has memory for the
    // heap and for the programs the menu starts. The run time's data area lies at 800h
    // paragraphs into it.
    std::uint16_t image_paragraphs = 0x1000;
    // At most this much heap, less when DOS has less.
    std::uint16_t heap_paragraphs = 0x2000;
};

// The source files of a program (the first holds the main procedure) and how its #include
// lines find theirs.
struct ProgramSource {
    std::vector<SourceText> files;
    IncludeFinder finder;
};

// Compiles a program without running it (no machine needed): its faults, none when it compiled.
CompileErrors check_program(const ProgramSource& source);

class Runtime {
  public:
    static constexpr int default_decimals = 2;
    static constexpr std::uint16_t default_file_handle_limit = 20;
    static constexpr std::uint8_t error_exit_code = 1;

    Runtime(guest::ProgramContext& program, Terminal& terminal, RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The whole life of the program: start-up, the script, exit through DOS with 0, or 1 after
    // an error. A start-up that fails for want of memory still runs the shutdown of what
    // started.
    [[noreturn]] void run_program(Library& library, std::string_view script);
    [[noreturn]] void run_program(Library& library, const ProgramSource& source);

    // The steps of run_program.
    void start_up(Library& library);
    // Compiles and runs the program: its exit code, 1 when an error ended it (the error shown
    // through DOS's standard error). A script is a program of one file, MAIN.PRG.
    std::uint8_t run_script(std::string_view script);
    std::uint8_t run_source(const ProgramSource& source);
    // Compiles only: the faults, none when the program compiled.
    CompileErrors check(const ProgramSource& source);
    void shut_down();
    [[noreturn]] void exit(std::uint8_t code);

    // Services for the library and the built-ins.
    guest::ProgramContext& program() { return program_; }
    guest::Processor& cpu() { return program_.cpu(); }
    Terminal& terminal() { return terminal_; }
    SymbolTable& symbols() { return symbols_; }
    Interpreter& interpreter() { return interpreter_; }
    // The language's commands, for a library to add its own before the program compiles.
    CommandTable& commands() { return commands_; }
    // EVAL from C++: a code block with arguments, usable inside a library call.
    Value evaluate_block(const Value& block, std::span<const Value> arguments);
    // The visible privates and publics, by name, and a new one by name.
    std::vector<std::pair<std::string, Value>> memory_variables() const {
        return interpreter_.memory_variables();
    }
    void assign_memory_variable(std::string_view name, Value value, Scope scope) {
        interpreter_.assign_memory_variable(name, std::move(value), scope);
    }
    // The database side, which fields and aliases reach (none by default).
    void set_work_areas(WorkAreas* areas) { interpreter_.set_work_areas(areas); }
    Allocator& allocator() { return allocator_; }
    HotKeys& hot_keys() { return hot_keys_; }
    FileRoutines& files() { return files_; }
    // The work areas and their tables and indexes.
    database::Workspace& databases() { return *databases_; }
    // The interrupt 24h handler the run time keeps installed while the program runs.
    CriticalErrorHandler& critical_errors() { return critical_errors_; }
    // Macro evaluation of a text, as the & operator does, with the loans shared. Throws
    // RuntimeError.
    Value evaluate_macro(std::string_view text);
    // Runs the run time's own code in the middle of library calls: the texts the calls under way
    // have written into by-reference storage are in the variables while it runs, and what it
    // assigned to them is in the storage after it.
    template <typename Code> auto share_loans(Code&& code) {
        return_loans();
        if constexpr (std::is_void_v<decltype(code())>) {
            code();
            renew_loans();
        } else {
            auto result = code();
            renew_loans();
            return result;
        }
    }
    // The calls under way, innermost last.
    void enter_call(CallContext& call) { calls_under_way_.push_back(&call); }
    void leave_call(CallContext& call);
    int decimals() const { return settings_.decimals(); }
    // What SET and the SET commands changed.
    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    ProgramState& state() { return state_; }
    // As DOS reported it at start-up.
    DosVersion dos_version() const { return dos_version_; }
    std::uint16_t file_handle_limit() const { return file_handle_limit_; }
    void set_file_handle_limit(std::uint16_t limit) { file_handle_limit_ = limit; }
    TypeAheadRing type_ahead() const { return ring_; }
    // The language's KEYBOARD: empties the type-ahead and has the text delivered as if typed.
    void stuff_keys(std::string_view text);
    // The colour string SETCOLOR reports; setting it passes the colours to the terminal.
    const std::string& colour_string() const { return colour_string_; }
    void set_colour_string(std::string_view text);
    // The colour words in force, as the run time has set them.
    const ColourSetting& colours() const { return colours_; }
    // The blocks SETKEY bound, by key code.
    std::map<std::int16_t, Value>& key_blocks() { return key_blocks_; }

    // Console output through the terminal, the bytes going through emulated memory.
    void write_text(std::string_view bytes);
    void write_raw(std::string_view bytes);
    // Copies bytes into a new block of the allocator (with a NUL after them).
    guest::FarPtr copy_to_block(std::string_view bytes);
    std::string read_block(guest::FarPtr block, std::uint16_t length);
    // A NUL-terminated text of at most 65,535 bytes.
    std::string read_asciiz(guest::FarPtr text);

  private:
    void bind_builtins();
    void return_loans();
    void renew_loans();
    void read_dos_version();
    void take_heap();
    guest::Registers allocate_paragraphs(std::uint16_t paragraphs);
    void hand_over_type_ahead();
    void close_files();
    // Every work area committed and closed; an error on the way is shown.
    void close_databases();
    void show_error(std::string_view message);
    void show_run_time_error(const RuntimeError& error);
    std::uint8_t compile_and_run(const ProgramSource& source);
    void write_through(std::string_view bytes,
                       void (Terminal::*entry)(guest::FarPtr, std::uint16_t));
    // Copies the bytes into the output area piece by piece, `use` taking each piece's length.
    void through_output_area(std::string_view bytes, const std::function<void(std::uint16_t)>& use);

    guest::ProgramContext& program_;
    Terminal& terminal_;
    RuntimeOptions options_;
    SymbolTable symbols_;
    CommandTable commands_;
    Interpreter interpreter_;
    Allocator allocator_;
    std::vector<CallContext*> calls_under_way_;
    HotKeys hot_keys_{*this};
    FileRoutines files_;
    std::unique_ptr<database::Workspace> databases_;
    CriticalErrorHandler critical_errors_;
    // Set once the library's start-up has run, so that its shutdown runs once.
    Library* started_library_ = nullptr;
    Settings settings_;
    ProgramState state_;
    DosVersion dos_version_;
    std::uint16_t file_handle_limit_ = default_file_handle_limit;
    TypeAheadRing ring_;
    guest::FarPtr stuffed_text_;
    guest::FarPtr output_area_;
    std::string colour_string_;
    ColourSetting colours_ = initial_colours();
    std::map<std::int16_t, Value> key_blocks_;
};

} // namespace runtime
