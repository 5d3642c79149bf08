/*
 * Carries a program from start-up to its exit through DOS and lends the library and the built-ins
 * their services on the way. Source text goes to the interpreter on a large stack, and how it
 * ends, whether in compile errors, a run-time error, a quit or a plain return, becomes the exit
 * code that is kept across the shutdown. Start-up takes the heap before anything is allocated from
 * it. Output, errors included, is copied in pieces into one shared area of emulated memory, from
 * where the terminal or DOS takes it.
 */
#include "runtime/runtime.hpp"

#include "guest/dos_calls.hpp"
#include "runtime/database/functions.hpp"
#include "runtime/database/workspace.hpp"
#include "runtime/extend.hpp"
#include "runtime/large_stack.hpp"

#include <algorithm>
#include <functional>

namespace runtime {

namespace {

constexpr std::uint8_t unused_handle = 0xFF;
// Handles 0 to 4 are the standard devices, which stay open.
constexpr std::uint16_t first_file_handle = 5;

// The run time's data area inside its own image, there from the start: console output passes
// through it, so that even an error at start-up can be shown.
constexpr std::uint16_t data_area_paragraph = 0x0800;
// A longer text goes out in pieces: 600 bytes as 256, 256 and 88.
constexpr std::uint16_t output_area_bytes = 256;
// The longest length a 16-bit word can hold; longer texts are cut to it, so a length never wraps.
constexpr std::uint32_t longest_text = 0xFFFF;
constexpr std::uint16_t bytes_per_key = 2;

// The language's colours before any SETCOLOR.
constexpr std::string_view initial_colour_string = "W/N,N/W,N,N,N/W";

constexpr std::string_view new_line = "\r\n";

// A script given as one text is a program of one file of this name.
constexpr std::string_view script_file_name = "MAIN.PRG";

} // namespace

// Works on fresh tables that last for this call, so a check leaves nothing behind in a Runtime.
CompileErrors check_program(const ProgramSource& source) {
    SymbolTable functions;
    CommandTable commands;
    MemorySymbols memory;
    Program program;
    CompileErrors errors;
    compile_program(program, source.files, source.finder, {memory, functions, commands}, errors);
    return errors;
}

// The output area takes 16 paragraphs from 800h, so image_paragraphs must be at least 810h to keep
// it inside the block that take_heap cuts. With the PSP at segment 1000h the area is at
// 1800h:0000h.
Runtime::Runtime(guest::ProgramContext& program, Terminal& terminal, RuntimeOptions options)
    : program_(program), terminal_(terminal), options_(options), interpreter_(*this),
      files_(program.cpu()), databases_(std::make_unique<database::Workspace>(*this)),
      output_area_{std::uint16_t(program.psp_segment() + data_area_paragraph), 0},
      colour_string_(initial_colour_string) {
    bind_builtins();
    database::bind_functions(symbols_);
    database::add_commands(commands_);
    set_work_areas(&databases_->field_names());
}

// Defined here because the header only declares Workspace, and the unique_ptr needs the whole type
// to delete it.
Runtime::~Runtime() = default;

void Runtime::run_program(Library& library, std::string_view script) {
    run_program(library, ProgramSource{
                             {SourceText{std::string(script_file_name), std::string(script)}}, {}});
}

void Runtime::run_program(Library& library, const ProgramSource& source) {
    try {
        start_up(library);
    } catch (const InternalError& error) {
        // The library's shutdown is skipped in shut_down when its start-up had not finished, since
        // started_library_ is still null then.
        show_error("Internal error: " + error.message);
        shut_down();
        exit(error_exit_code);
    }
    const std::uint8_t code = run_source(source);
    shut_down();
    exit(code);
}

void Runtime::start_up(Library& library) {
    read_dos_version();
    // Must come before hand_over_type_ahead, which allocates the ring from this heap.
    take_heap();
    library.bind(symbols_);
    terminal_.start_up_notice();
    terminal_.initialise();
    terminal_.install_ctrl_c_handler();
    terminal_.open_standard_printer();
    critical_errors_.install(program_);
    library.start_up();
    // Set only once start_up has returned: a library that throws there is not shut down later.
    started_library_ = &library;
    hand_over_type_ahead();
}

std::uint8_t Runtime::run_script(std::string_view script) {
    return run_source({{SourceText{std::string(script_file_name), std::string(script)}}, {}});
}

// Compiles in this run time's own interpreter, not in passing tables as check_program does.
CompileErrors Runtime::check(const ProgramSource& source) {
    return interpreter_.compile(source.files, source.finder);
}

std::uint8_t Runtime::run_source(const ProgramSource& source) {
    std::uint8_t code = 0;
    // Deep recursion of the program's procedures needs more stack than the host gives a thread.
    run_on_large_stack([&] { code = compile_and_run(source); });
    return code;
}

// Turns the errors and signals it catches into an exit code here, inside the large stack's call,
// so that run_source has only a number to bring back.
std::uint8_t Runtime::compile_and_run(const ProgramSource& source) {
    try {
        const CompileErrors errors = interpreter_.compile(source.files, source.finder);
        if (!errors.errors.empty()) {
            show_error(errors.describe());
            return error_exit_code;
        }
        interpreter_.run_main();
    } catch (const RuntimeError& error) {
        show_run_time_error(error);
        return error_exit_code;
    } catch (const QuitSignal& quit) {
        return quit.code;
    } catch (const BreakSignal&) {
        // A BREAK with no sequence to take it ends the program.
    } catch (const InternalError& error) {
        show_error("Internal error: " + error.message);
        return error_exit_code;
    }
    // Reached after a normal end and after a stray BREAK, so both give the program's own error
    // level.
    return interpreter_.error_level();
}

void Runtime::show_run_time_error(const RuntimeError& error) {
    std::string text = error.describe();
    if (error.line != 0) {
        text += " (line " + std::to_string(error.line) + ")";
    }
    for (const std::string& procedure : error.called_from) {
        text += std::string(new_line) + "Called from " + procedure;
    }
    show_error(text);
}

// The databases go first because they still need their file handles to commit; close_files then
// closes whatever handles are left.
void Runtime::shut_down() {
    close_databases();
    close_files();
    critical_errors_.uninstall(program_);
    terminal_.exit_notice();
    if (started_library_ != nullptr) {
        started_library_->shut_down();
        started_library_ = nullptr;
    }
    terminal_.final_notice();
}

// A RuntimeError is shown and goes no further, so the rest of the shutdown still runs.
void Runtime::close_databases() {
    try {
        databases_->close_all();
    } catch (const RuntimeError& error) {
        show_error(error.describe());
    }
}

void Runtime::exit(std::uint8_t code) {
    program_.exit(code);
}

void Runtime::read_dos_version() {
    const guest::DosVersionNumber version = guest::Dos(cpu()).version();
    dos_version_ = {version.major, version.minor};
}

void Runtime::take_heap() {
    // A program starts owning the largest free block; keep only the image.
    guest::Dos(cpu()).resize_memory(program_.psp_segment(), options_.image_paragraphs);

    // Asks for the full amount first. If 2000h paragraphs are refused and BX says 1800h, the
    // second request is for 1800h. Another error, or a BX of 0, is not tried again and ends the
    // start-up.
    std::uint16_t paragraphs = options_.heap_paragraphs;
    guest::Registers allocation = allocate_paragraphs(paragraphs);
    if (allocation.carry() && allocation.ax == guest::dos_error::insufficient_memory &&
        allocation.bx != 0) {
        // DOS gives the largest block it has in BX.
        paragraphs = allocation.bx;
        allocation = allocate_paragraphs(paragraphs);
    }
    if (allocation.carry()) {
        throw InternalError{"not enough memory to start"};
    }
    // The size is what DOS granted, which may be less than the option asked for.
    allocator_.assign(allocation.ax, paragraphs);
}

guest::Registers Runtime::allocate_paragraphs(std::uint16_t paragraphs) {
    // The registers, not only the result: a refusal gives the largest free block in BX.
    guest::Registers registers;
    registers.set_ah(guest::dos_function::allocate_memory);
    registers.bx = paragraphs;
    guest::Dos(cpu()).call(registers);
    return registers;
}

void Runtime::hand_over_type_ahead() {
    // One slot more than the keys: 15 keys give (15 + 1) * 2 = 32 bytes. Up to 32,766 keys fit the
    // 16-bit size.
    const auto size = std::uint16_t((options_.type_ahead_keys + 1) * bytes_per_key);
    ring_ = {allocator_.allocate(size), size};
    terminal_.set_type_ahead(ring_.buffer, ring_.size);
}

void Runtime::close_files() {
    const std::uint16_t psp = program_.psp_segment();
    const std::uint16_t table_size = cpu().peek16(psp, guest::psp::handle_count);
    // The PSP holds a far pointer to the table, offset word first and segment word after it.
    const guest::FarPtr table{cpu().peek16(psp, guest::psp::handle_table + 2),
                              cpu().peek16(psp, guest::psp::handle_table)};
    // Stays within both the table and the limit set: 20 and 20 close handles 5 to 19, and a limit
    // of 5 or less closes none.
    const std::uint16_t last = std::min(table_size, file_handle_limit_);
    for (std::uint16_t handle = first_file_handle; handle < last; ++handle) {
        if (cpu().peek8(table.segment, std::uint16_t(table.offset + handle)) != unused_handle) {
            files_.close(handle);
        }
    }
}

// The text may use variables that a library call under way has on loan, so it runs inside
// share_loans.
Value Runtime::evaluate_macro(std::string_view text) {
    return share_loans([&] { return interpreter_.evaluate(text); });
}

Value Runtime::evaluate_block(const Value& block, std::span<const Value> arguments) {
    return share_loans([&] { return interpreter_.evaluate_block(block, arguments); });
}

// Removes the call by its address, wherever it stands. The list does not own the calls, so each
// must leave before it is destroyed.
void Runtime::leave_call(CallContext& call) {
    std::erase(calls_under_way_, &call);
}

// Goes from the outermost call to the innermost, so where two have borrowed the same variable the
// inner one's text is written last.
void Runtime::return_loans() {
    for (CallContext* call : calls_under_way_) {
        call->return_loans();
    }
}

void Runtime::renew_loans() {
    for (CallContext* call : calls_under_way_) {
        call->renew_loans();
    }
}

// The block stays allocated after the call because the terminal is given its address, not a copy;
// the next call releases it, after the type-ahead is cleared.
void Runtime::stuff_keys(std::string_view text) {
    terminal_.clear_type_ahead();
    if (!stuffed_text_.is_null()) {
        allocator_.release(stuffed_text_);
        stuffed_text_ = {};
    }
    // Cut before the size is narrowed: 70,000 bytes become 65,535, where the cast alone would give
    // 4,464.
    const std::string_view kept = text.substr(0, longest_text);
    stuffed_text_ = copy_to_block(kept);
    terminal_.set_stuffed_text(stuffed_text_, std::uint16_t(kept.size()));
}

// The text is kept as given for SETCOLOR to report. colours_ takes the change on top of the
// colours in force, while the terminal gets the change alone.
void Runtime::set_colour_string(std::string_view text) {
    colour_string_ = std::string(text);
    const ColourSetting change = parse_colour_string(text);
    colours_ = applied(colours_, change);
    terminal_.set_colours(change);
}

void Runtime::write_text(std::string_view bytes) {
    write_through(bytes, &Terminal::write_text);
}

void Runtime::write_raw(std::string_view bytes) {
    write_through(bytes, &Terminal::write_raw);
}

// The member pointer picks the terminal's entry, so both kinds of output share one way of cutting
// and copying.
void Runtime::write_through(std::string_view bytes,
                            void (Terminal::*entry)(guest::FarPtr, std::uint16_t)) {
    through_output_area(bytes,
                        [&](std::uint16_t length) { (terminal_.*entry)(output_area_, length); });
}

// Each piece overwrites the one before, so `use` must be done with the bytes when it returns and
// must not write output of its own. Empty input never calls it.
void Runtime::through_output_area(std::string_view bytes,
                                  const std::function<void(std::uint16_t)>& use) {
    for (std::size_t done = 0; done < bytes.size(); done += output_area_bytes) {
        const std::string_view chunk = bytes.substr(done, output_area_bytes);
        cpu().write_block(output_area_,
                          {reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()});
        use(std::uint16_t(chunk.size()));
    }
}

// Through the standard error, which DOS shows on the screen and a caller may take elsewhere.
void Runtime::show_error(std::string_view message) {
    // The leading new line keeps the message off a line already begun on the screen.
    const std::string text = std::string(new_line) + std::string(message) + std::string(new_line);
    guest::Dos dos(cpu());
    through_output_area(text, [&](std::uint16_t length) {
        dos.write(guest::standard_handle::error, output_area_, length);
    });
}

// The caller owns the block and releases it. The size is 32 bits wide because the longest text and
// its NUL take 65,536 bytes.
guest::FarPtr Runtime::copy_to_block(std::string_view bytes) {
    const std::string_view kept = bytes.substr(0, longest_text);
    const guest::FarPtr block = allocator_.allocate(std::uint32_t(kept.size()) + 1);
    cpu().write_block(block, {reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()});
    cpu().poke8(block.segment, std::uint16_t(block.offset + kept.size()), 0);
    return block;
}

// Takes exactly `length` bytes, NULs among them, unlike read_asciiz.
std::string Runtime::read_block(guest::FarPtr block, std::uint16_t length) {
    std::string bytes(length, '\0');
    cpu().read_block(block, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
    return bytes;
}

std::string Runtime::read_asciiz(guest::FarPtr text) {
    std::string bytes;
    for (std::uint32_t at = 0; at < longest_text; ++at) {
        // The offset wraps inside the segment: after FFFFh comes 0000h of the same segment.
        const std::uint8_t byte = cpu().peek8(text.segment, std::uint16_t(text.offset + at));
        if (byte == 0) {
            break;
        }
        bytes.push_back(char(byte));
    }
    return bytes;
}

} // namespace runtime
