// The run time's own functions. A library function of the same name takes their place.
#include "guest/bios_data_area.hpp"
#include "guest/memory_map.hpp"
#include "runtime/arguments.hpp"
#include "runtime/builtin_families.hpp"
#include "runtime/extend.hpp"
#include "runtime/format.hpp"
#include "runtime/language_builtins.hpp"
#include "runtime/operators.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace runtime {

namespace {

// Timer ticks in a second (1,193,182 Hz / 65,536).
constexpr double ticks_per_second = 18.2065;
// A timed wait counts the low word of the BIOS tick count, so it lasts an hour at most.
constexpr std::uint16_t longest_wait_ticks = 0xFFFF;
// The key mode of the run time's own key waits: the plain class table.
constexpr std::uint8_t plain_key_mode = 0;
// Takes the column out of the cursor word; one more than it, 256, is the modulus of CHR.
constexpr std::uint8_t byte_mask = 0xFF;
constexpr int cursor_row_shift = 8;

// Folds A to Z alone, so bytes above 127 keep their value whatever the locale.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? char(std::tolower(static_cast<unsigned char>(c))) : c;
    });
    return text;
}

std::string trim_right(const std::string& text) {
    // For a text of spaces only the search gives npos, and npos + 1 wraps to 0, which leaves an
    // empty text.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string trim_left(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    // substr throws when it starts beyond the end, so a text of spaces only needs its own answer.
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Decides EMPTY by type: a text of nothing but spaces, tabs and line ends is empty, as are zero,
// false, day number 0, an array without elements and NIL. A block or an object is never empty.
bool is_empty(const Value& value) {
    switch (value.type()) {
    case Type::character:
        return value.as_character().find_first_not_of(" \t\r\n") == std::string::npos;
    case Type::numeric: return value.as_numeric().value == 0;
    case Type::logical: return !value.as_logical();
    case Type::date: return value.as_date().day_number == 0;
    case Type::array: return value.as_array()->empty();
    case Type::block:
    case Type::object: return false;
    case Type::nil: break;
    }
    return true;
}

void length(CallContext& call) {
    const Value& value = call.argument(1);
    if (value.is_character()) {
        call.set_result(Value::integer(std::int64_t(value.as_character().size())));
    } else if (value.is_array()) {
        call.set_result(Value::integer(std::int64_t(value.as_array()->size())));
    } else {
        argument_error("LEN");
    }
}

// SUBSTR(c, start [, count]): start from 1, or from the end when negative; 0 counts as 1.
void substring(CallContext& call) {
    const std::string& whole = required_text(call, 1, "SUBSTR");
    const double start = std::trunc(required_number(call, 2, "SUBSTR"));
    const double size = double(whole.size());
    // The arithmetic stays in doubles, so a huge start is cut to the text before it becomes an
    // index. With "ABCDEF", -2 gives offset 6 - 2 = 4 and the result "EF"; -10 would give -4 and
    // is held at 0.
    double from = start > 0 ? start - 1 : (start < 0 ? std::max(0.0, size + start) : 0);
    from = std::min(from, size);
    const double rest = size - from;
    // SUBSTR("ABCDEF", 5, 9) has from 4 and rest 2, so 9 is held at 2. A negative count gives an
    // empty text.
    const double wanted = std::clamp(std::trunc(number_or(call, 3, rest, "SUBSTR")), 0.0, rest);
    call.set_result(Value::character(whole.substr(std::size_t(from), std::size_t(wanted))));
}

void left(CallContext& call) {
    const std::string& whole = required_text(call, 1, "LEFT");
    call.set_result(Value::character(whole.substr(0, character_count(call, 2, "LEFT"))));
}

void right(CallContext& call) {
    const std::string& whole = required_text(call, 1, "RIGHT");
    // Held at the text's length, because the unsigned subtraction below would wrap if more were
    // asked than there is. LEFT needs no such step, since substr stops at the end by itself.
    const std::size_t kept = std::min(character_count(call, 2, "RIGHT"), whole.size());
    call.set_result(Value::character(whole.substr(whole.size() - kept)));
}

// Wraps a plain text-to-text function as a built-in. The name is captured by value because the
// closure is called long after this function has returned, and it is needed then for the argument
// error.
template <std::string (*transform)(std::string)> Function text_function(std::string name) {
    return [name](CallContext& call) {
        call.set_result(Value::character(transform(required_text(call, 1, name))));
    };
}

void trim(CallContext& call) {
    call.set_result(Value::character(trim_right(required_text(call, 1, "TRIM"))));
}

void trim_leading(CallContext& call) {
    call.set_result(Value::character(trim_left(required_text(call, 1, "LTRIM"))));
}

void trim_both(CallContext& call) {
    call.set_result(Value::character(trim_left(trim_right(required_text(call, 1, "ALLTRIM")))));
}

// STR(n [, width [, decimals]]): with a width and no decimals, none.
void str(CallContext& call) {
    const Value& value = call.argument(1);
    // Only the type is tested here, not through required_number, so not-a-number can still be
    // formatted as text.
    if (!value.is_numeric()) {
        argument_error("STR");
    }
    if (!is_passed(call, 2)) {
        call.set_result(Value::character(format_number(value.as_numeric())));
        return;
    }
    // Both limits are applied before the cast to int, so a negative width becomes 0 and a huge one
    // the longest text.
    const int width = int(std::clamp(required_number(call, 2, "STR"), 0.0, double(longest_string)));
    const int decimals = int(std::clamp(number_or(call, 3, 0, "STR"), 0.0, 100.0));
    call.set_result(Value::character(format_number(value.as_numeric().value, width, decimals)));
}

void val(CallContext& call) {
    call.set_result(read_number(required_text(call, 1, "VAL")));
}

void chr(CallContext& call) {
    const double code = std::trunc(required_number(call, 1, "CHR"));
    // fmod of infinity is not-a-number, which has no defined conversion to a byte.
    if (std::isinf(code)) {
        argument_error("CHR");
    }
    // The sign is dropped and the code taken modulo 256: 321 gives 65, the letter A, and -65 gives
    // 65 as well.
    const double byte = std::fmod(std::fabs(code), double(byte_mask + 1));
    call.set_result(Value::character(std::string(1, char(std::uint8_t(byte)))));
}

void asc(CallContext& call) {
    const std::string& whole = required_text(call, 1, "ASC");
    // Read as unsigned, so bytes above 127 give 128 to 255 and not negative numbers.
    call.set_result(Value::integer(whole.empty() ? 0 : static_cast<unsigned char>(whole[0])));
}

void space(CallContext& call) {
    // character_count holds a large request at one character over the longest text, which leaves
    // checked_character a text that is too long to accept.
    call.set_result(checked_character(std::string(character_count(call, 1, "SPACE"), ' ')));
}

void replicate(CallContext& call) {
    const std::string& unit = required_text(call, 1, "REPLICATE");
    const std::size_t times = character_count(call, 2, "REPLICATE");
    // Divides instead of multiplying, so the test itself cannot overflow; the check for an empty
    // unit also keeps the division from being by zero.
    if (!unit.empty() && times > longest_string / unit.size()) {
        throw RuntimeError{"string too long"};
    }
    std::string result;
    for (std::size_t i = 0; i < times; ++i) {
        result += unit;
    }
    call.set_result(Value::character(std::move(result)));
}

void empty(CallContext& call) {
    call.set_result(Value::logical(is_empty(call.argument(1))));
}

void integer_part(CallContext& call) {
    const double whole = std::trunc(required_number(call, 1, "INT"));
    // Beyond the largest exact integer the value stays a double with no decimals, since the cast
    // to 64 bits could overflow.
    call.set_result(std::fabs(whole) <= largest_exact_integer ? Value::integer(std::int64_t(whole))
                                                              : Value::number(whole, 0));
}

void value_type(CallContext& call) {
    call.set_result(Value::character(std::string(1, type_letter(call.argument(1).type()))));
}

std::uint16_t tick_word(Runtime& runtime) {
    return runtime.cpu().peek16(guest::memory_map::bios_data_segment, guest::bda::timer_ticks);
}

// Takes the key through the terminal, so the code returned here is also what LASTKEY reports until
// another key is taken.
std::int16_t take_key(Terminal& terminal) {
    terminal.get_key();
    return terminal.last_key_code();
}

// Polls until a key comes or `ticks` timer ticks have passed; 0 when none came.
std::int16_t poll_for_key(Runtime& runtime, std::uint32_t ticks) {
    const std::uint16_t start = tick_word(runtime);
    while (runtime.terminal().peek_key() == 0) {
        // The difference is cut to 16 bits, so it stays right when the tick word wraps: from FFF0h
        // to 0010h is 20h, or 32 ticks. It can never exceed FFFFh, so a larger limit would never
        // be reached. With a limit of 0 the keyboard is looked at once.
        if (std::uint16_t(tick_word(runtime) - start) >= ticks) {
            return 0;
        }
    }
    return take_key(runtime.terminal());
}

// INKEY([nSeconds]): no argument, take a waiting key or 0; 0, wait for a key; more, wait that
// long at most.
void inkey(CallContext& call) {
    Runtime& runtime = call.runtime();
    runtime.terminal().set_key_mode(plain_key_mode);
    // An argument that is not numeric, or is not-a-number, counts as no limit, and the call then
    // looks for a waiting key once.
    const bool has_limit = call.argument_count() >= 1 && call.argument(1).is_numeric() &&
                           !std::isnan(call.argument(1).as_numeric().value);
    const double seconds = has_limit ? call.argument(1).as_numeric().value : 0;
    std::int16_t key = 0;
    // Seconds are 0 without an argument too, so has_limit is what tells waiting for a key from a
    // single look.
    if (has_limit && seconds == 0) {
        key = take_key(runtime.terminal());
    } else {
        // Rounded up, so a short wait lasts at least one tick: 2 seconds are 36.413 ticks and
        // become 37. A negative time becomes 0, a single look.
        const double ticks = std::ceil(std::max(seconds, 0.0) * ticks_per_second);
        key = poll_for_key(runtime, std::uint32_t(std::min(ticks, double(longest_wait_ticks))));
    }
    call.set_result(Value::integer(key));
}

void last_key(CallContext& call) {
    call.set_result(Value::integer(call.runtime().terminal().last_key_code()));
}

void row(CallContext& call) {
    // The cursor word has the row in its high byte and the column in its low one: 0A14h is row 10,
    // column 20.
    call.set_result(Value::integer(call.runtime().terminal().get_cursor() >> cursor_row_shift));
}

void column(CallContext& call) {
    call.set_result(Value::integer(call.runtime().terminal().get_cursor() & byte_mask));
}

void set_colour(CallContext& call) {
    // Taken before the change below, so the caller gets the setting that was in force and can put
    // it back later.
    call.set_result(Value::character(call.runtime().colour_string()));
    if (is_passed(call, 1)) {
        call.runtime().set_colour_string(required_text(call, 1, "SETCOLOR"));
    }
}

void set_position(CallContext& call) {
    call.runtime().terminal().set_cursor(std::uint16_t(call._parni(1)),
                                         std::uint16_t(call._parni(2)));
}

// DEVOUT(x [, cColour]): at the cursor, in the colour given for this output only.
void device_out(CallContext& call) {
    Runtime& runtime = call.runtime();
    if (call.argument_count() < 2 || !call.argument(2).is_character()) {
        runtime.write_raw(display_text(call.argument(1)));
        return;
    }
    ColourSetting colours;
    colours.standard = parse_colour_pair(call.argument(2).as_character());
    runtime.terminal().set_colours(colours);
    runtime.write_raw(display_text(call.argument(1)));
    // The colour given went to the terminal only, so the run time's own standard pair is still
    // there to put back.
    colours.standard = runtime.colours().standard;
    runtime.terminal().set_colours(colours);
}

// SETKEY(nKey [, bAction | cExpression]): the block (given the procedure's name, its line and
// "") or the expression runs as the key's hot-key procedure; none, NIL or an empty text unbinds
// the key. The block bound before is the result.
void set_key(CallContext& call) {
    Runtime& runtime = call.runtime();
    const auto key = std::int16_t(call._parni(1));
    auto& blocks = runtime.key_blocks();
    // The old block must become the result before the erase below, which ends the life of the
    // map's entry.
    if (const auto found = blocks.find(key); found != blocks.end()) {
        call.set_result(found->second);
    }
    const Value action = call.argument(2);
    // Erased whatever comes next, so a key bound to an expression or unbound leaves no block for a
    // later SETKEY to return.
    blocks.erase(key);
    if (action.is_block()) {
        blocks[key] = action;
        // The closure runs when the key is pressed, after this call has ended, so it holds its own
        // copy of the block. The run time is held by reference and must outlive the binding.
        // Procedure name and line are asked for inside, so they are those at the key press, not at
        // the SETKEY.
        runtime.hot_keys().bind(key, [&runtime, action] {
            Interpreter& machine = runtime.interpreter();
            const Value arguments[] = {Value::character(machine.procedure_name(0)),
                                       Value::integer(std::int64_t(machine.procedure_line(0))),
                                       Value::character("")};
            machine.evaluate_block(action, arguments);
        });
        return;
    }
    const std::string procedure = call.text_argument(2);
    // An action that is neither a block nor a text with something in it ends here, and the key
    // loses its binding.
    if (procedure.empty()) {
        runtime.hot_keys().unbind(key);
        return;
    }
    runtime.hot_keys().bind(key, [&runtime, procedure] { runtime.evaluate_macro(procedure); });
}

// __KEYBOARD([cText]): without a text the type-ahead is only emptied (CLEAR TYPEAHEAD).
void keyboard(CallContext& call) {
    if (!is_passed(call, 1)) {
        call.runtime().terminal().clear_type_ahead();
        return;
    }
    call.runtime().stuff_keys(required_text(call, 1, "__KEYBOARD"));
}

} // namespace

// Fills the symbol table with the run time's functions. A function above can be called by a
// program only through its row here; the name it passes to the argument checks is separate text,
// so a renamed row needs both changed.
void Runtime::bind_builtins() {
    bind_language_builtins(symbols_);
    const BuiltinEntry builtins[] = {
        {"LEN", length},
        {"SUBSTR", substring},
        {"LEFT", left},
        {"RIGHT", right},
        {"UPPER", text_function<upper_case>("UPPER")},
        {"LOWER", text_function<lower>("LOWER")},
        {"TRIM", trim},
        {"LTRIM", trim_leading},
        {"ALLTRIM", trim_both},
        {"STR", str},
        {"VAL", val},
        {"CHR", chr},
        {"ASC", asc},
        {"SPACE", space},
        {"REPLICATE", replicate},
        {"EMPTY", empty},
        {"INT", integer_part},
        {"VALTYPE", value_type},
        {"INKEY", inkey},
        {"LASTKEY", last_key},
        {"ROW", row},
        {"COL", column},
        {"SETCOLOR", set_colour},
        {"SETPOS", set_position},
        {"DEVOUT", device_out},
        {"SETKEY", set_key},
        {"__KEYBOARD", keyboard},
    };
    bind_builtin_family(symbols_, builtins);
    bind_string_builtins(symbols_);
    bind_number_builtins(symbols_);
    bind_date_builtins(symbols_);
    bind_array_builtins(symbols_);
    bind_program_builtins(symbols_);
    bind_file_builtins(symbols_);
    bind_form_builtins(symbols_);
}

// The table above and the array family both come through here, so their functions share one
// binding kind and one owner name.
void bind_builtin_family(SymbolTable& symbols, std::span<const BuiltinEntry> family) {
    for (const auto& [name, function] : family) {
        symbols.bind(name, function, Binding::builtin, "the run time");
    }
}

} // namespace runtime
