// The run time's functions of the program: SET(), the cursor, the printer head, console lines
// and password hashes.
#include "runtime/arguments.hpp"
#include "runtime/builtin_families.hpp"
#include "runtime/dates.hpp"
#include "runtime/extend.hpp"
#include "runtime/format.hpp"
#include "runtime/password.hpp"
#include "runtime/runtime.hpp"

#include <cmath>

namespace runtime {

namespace {

constexpr std::string_view new_line = "\r\n";
constexpr std::string_view printer_device = "PRINTER";

// SET(n [, value]): the setting before the call; the colour is the run time's colour string.
void set(CallContext& call) {
    Runtime& runtime = call.runtime();
    const int number = required_whole(call, 1, "SET");
    if (number == set_number::colour) {
        call.set_result(Value::character(runtime.colour_string()));
        if (is_passed(call, 2)) {
            runtime.set_colour_string(required_text(call, 2, "SET"));
        }
        return;
    }
    call.set_result(runtime.settings().get(number));
    if (call.argument_count() >= 2) {
        runtime.settings().set(number, call.argument(2));
        if (number == set_number::cursor) {
            runtime.terminal().cursor_on_off(runtime.settings().cursor() != 0 ? 1 : 0);
        }
    }
}

// SETCURSOR([nShape]): the shape before; 0 hides the cursor.
void set_cursor(CallContext& call) {
    Runtime& runtime = call.runtime();
    call.set_result(Value::integer(runtime.settings().cursor()));
    if (is_passed(call, 1)) {
        runtime.settings().set(set_number::cursor, call.argument(1));
        runtime.terminal().cursor_on_off(runtime.settings().cursor() != 0 ? 1 : 0);
    }
}

void printer_row(CallContext& call) {
    call.set_result(Value::integer(call.runtime().state().printer.row));
}

void printer_column(CallContext& call) {
    call.set_result(Value::integer(call.runtime().state().printer.column));
}

bool to_printer(const Runtime& runtime) {
    return runtime.settings().get(set_number::device).as_character() == printer_device;
}

// Moves the printer head by printing: line feeds down (a form feed first to go up), then
// blanks across.
void move_printer_head(Runtime& runtime, int row, int column) {
    PrinterPosition& head = runtime.state().printer;
    std::string moves;
    if (row < head.row) {
        moves += '\f';
        head = {};
    }
    for (; head.row < row; ++head.row) {
        moves += new_line;
        head.column = 0;
    }
    if (column < head.column) {
        moves += '\r';
        head.column = 0;
    }
    moves += std::string(std::size_t(column - head.column), ' ');
    head.column = column;
    const guest::FarPtr block = runtime.copy_to_block(moves);
    runtime.terminal().write_printer(block, std::uint16_t(moves.size()));
    runtime.allocator().release(block);
}

// DEVPOS(nRow, nCol): the cursor, or the printer head under SET DEVICE TO PRINTER.
void device_position(CallContext& call) {
    Runtime& runtime = call.runtime();
    const int row = std::max(0, int(call._parni(1)));
    const int column = std::max(0, int(call._parni(2)));
    if (to_printer(runtime)) {
        move_printer_head(runtime, row, column);
    } else {
        runtime.terminal().set_cursor(std::uint16_t(row), std::uint16_t(column));
    }
}

// As ? shows a value: dates by SET DATE, numbers under SET FIXED with SET DECIMALS decimals.
std::string shown_by_settings(const Value& value, const Settings& settings) {
    if (value.is_date()) {
        return format_date(value.as_date(), settings.date_format());
    }
    if (value.is_numeric() && settings.fixed()) {
        Numeric fixed = value.as_numeric();
        fixed.integer = false;
        fixed.decimals = settings.decimals();
        fixed.width = Numeric::unsized;
        return format_number(fixed);
    }
    return display_text(value);
}

std::string joined_arguments(CallContext& call) {
    std::string text;
    for (int n = 1; n <= call.argument_count(); ++n) {
        text += (n > 1 ? " " : "") + shown_by_settings(call.argument(n), call.runtime().settings());
    }
    return text;
}

// Nothing on the screen under SET CONSOLE OFF.
void console_line(CallContext& call) {
    if (call.runtime().settings().console()) {
        call.runtime().write_text(std::string(new_line) + joined_arguments(call));
    }
}

void console_text(CallContext& call) {
    if (call.runtime().settings().console()) {
        call.runtime().write_text(joined_arguments(call));
    }
}

void password_hash_of(CallContext& call) {
    const std::string hash = password_hash(required_text(call, 1, "PASSHASH"));
    if (hash.empty()) {
        throw RuntimeError{"not enough memory: PASSHASH"};
    }
    call.set_result(Value::character(hash));
}

void password_check(CallContext& call) {
    call.set_result(Value::logical(password_matches(required_text(call, 1, "PASSCHECK"),
                                                    required_text(call, 2, "PASSCHECK"))));
}

} // namespace

void bind_program_builtins(SymbolTable& symbols) {
    const BuiltinEntry family[] = {
        {"SET", set},
        {"SETCURSOR", set_cursor},
        {"PROW", printer_row},
        {"PCOL", printer_column},
        {"DEVPOS", device_position},
        {"QOUT", console_line},
        {"QQOUT", console_text},
        {"PASSHASH", password_hash_of},
        {"PASSCHECK", password_check},
    };
    bind_builtin_family(symbols, family);
}

} // namespace runtime
