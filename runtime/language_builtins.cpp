/*
 * Native functions that programs call by name: walking arrays with code blocks, asking about the
 * running procedure, steering errors and program end, drawing on the screen and reading keys.
 * bind_language_builtins enters them in the symbol table, and a call then arrives as a
 * CallContext, which holds the arguments, counted from 1, and takes the result. Lasting state sits
 * in the interpreter and the runtime reached through that context, apart from a saved screen that
 * two of the bound functions share. Data the terminal reads or fills through a far pointer passes
 * through a guest block, allocated for the call and released once the terminal is done with it.
 */
#include "runtime/language_builtins.hpp"

#include "runtime/arguments.hpp"
#include "runtime/extend.hpp"
#include "runtime/format.hpp"
#include "runtime/operators.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cmath>

namespace runtime {

namespace {

constexpr std::int16_t enter_key = 13;
constexpr std::int16_t backspace_key = 8;
constexpr std::int16_t escape_key = 27;
// Rows and columns count from 0, so these two stand for a screen of 25 by 80. They are what MAXROW
// and MAXCOL report and the default lower right corner for clearing and scrolling.
constexpr int last_row = 24;
constexpr int last_column = 79;
// Enough for the largest text window the library sets up (132 x 60 cells of two bytes).
constexpr std::uint32_t screen_save_bytes = 132 * 60 * 2;
constexpr std::string_view single_frame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
constexpr std::string_view double_frame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
constexpr std::string_view new_line = "\r\n";
constexpr std::string_view wait_prompt = "Press any key to continue...";

Interpreter& machine(CallContext& call) {
    return call.runtime().interpreter();
}

// Copies the arguments from number `first` to the last one, both included; the result is empty
// when the call has fewer than `first`.
std::vector<Value> arguments_from(const CallContext& call, int first) {
    std::vector<Value> arguments;
    for (int n = first; n <= call.argument_count(); ++n) {
        arguments.push_back(call.argument(n));
    }
    return arguments;
}

Value run_block(CallContext& call, const Value& block, std::span<const Value> arguments) {
    return call.runtime().evaluate_block(block, arguments);
}

void eval(CallContext& call) {
    if (!call.argument(1).is_block()) {
        argument_error("EVAL");
    }
    // Argument 1 is the block itself, so the block's own first parameter is argument 2 here.
    const std::vector<Value> arguments = arguments_from(call, 2);
    call.set_result(run_block(call, call.argument(1), arguments));
}

const Array& required_array(const CallContext& call, int n, std::string_view function) {
    if (!call.argument(n).is_array()) {
        argument_error(function);
    }
    return call.argument(n).as_array();
}

// The elements from `start` (counted from 1), `count` of them, as the array's length allows.
struct Span {
    std::size_t first = 0;
    std::size_t end = 0;
};

// Reads the start from `start_argument` and the count from the argument after it, both cut to
// whole numbers. With 5 elements, start 3 and count 2 give first 2 and end 4; start 9 gives 5 and
// 5, an empty span. A start below 1 counts as 1, a negative count as 0, and a missing count means
// the rest of the array.
Span span_of(const CallContext& call, std::size_t size, int start_argument,
             std::string_view function) {
    const double start = std::max(1.0, std::trunc(number_or(call, start_argument, 1, function)));
    const double first = std::min(start - 1, double(size));
    const double count =
        std::trunc(number_or(call, start_argument + 1, double(size) - first, function));
    // The limits are applied while the values are still doubles, so a huge count cannot overflow
    // the conversion to std::size_t below.
    const double end = std::clamp(first + std::max(count, 0.0), first, double(size));
    return {std::size_t(first), std::size_t(end)};
}

void array_eval(CallContext& call) {
    const Array array = required_array(call, 1, "AEVAL");
    const Value block = call.argument(2);
    if (!block.is_block()) {
        argument_error("AEVAL");
    }
    const Span span = span_of(call, array->size(), 3, "AEVAL");
    // The size is asked again on each pass because the block can shrink the array while it is
    // being walked; the span alone would then lead past its end.
    for (std::size_t i = span.first; i < span.end && i < array->size(); ++i) {
        // The block gets the element and its position counted from 1, as the language counts.
        const Value arguments[] = {(*array)[i], Value::integer(std::int64_t(i + 1))};
        run_block(call, block, arguments);
    }
    call.set_result(call.argument(1));
}

// A block matches only by returning logical true; another kind of result counts as no match, not
// as an error. For plain values the types are compared first, so a mixed array can be searched
// without comparing unlike types.
bool scan_matches(CallContext& call, const Value& wanted, const Value& element) {
    if (wanted.is_block()) {
        const Value result = run_block(call, wanted, std::span<const Value>(&element, 1));
        return result.is_logical() && result.as_logical();
    }
    if (element.type() != wanted.type()) {
        return false;
    }
    // The EXACT setting decides whether strings must be equal in full or a prefix is enough.
    const StringComparison comparison =
        call.runtime().settings().exact() ? StringComparison::exact : StringComparison::prefix;
    const Value same = apply_binary(TokenKind::equal, element, wanted, 0, comparison);
    return same.as_logical();
}

void array_scan(CallContext& call) {
    const Array array = required_array(call, 1, "ASCAN");
    const Value wanted = call.argument(2);
    const Span span = span_of(call, array->size(), 3, "ASCAN");
    for (std::size_t i = span.first; i < span.end && i < array->size(); ++i) {
        // A copy, since a search block may change or shrink the array while it looks at this
        // element.
        const Value element = (*array)[i];
        if (scan_matches(call, wanted, element)) {
            call.set_result(Value::integer(std::int64_t(i + 1)));
            return;
        }
    }
    // Positions start at 1, which leaves 0 free to mean not found.
    call.set_result(Value::integer(0));
}

// The default order of ASORT. Values of different types are grouped by the order of the type
// enumeration. NILs, arrays, blocks and objects have no order among their own kind, so they
// compare as equal and the stable sort leaves them in their existing sequence.
bool ascending(const Value& a, const Value& b) {
    if (a.type() != b.type()) {
        return int(a.type()) < int(b.type());
    }
    if (a.is_nil() || a.is_array() || a.is_block() || a.is_object()) {
        return false;
    }
    return apply_binary(TokenKind::less, a, b, 0).as_logical();
}

void array_sort(CallContext& call) {
    const Array array = required_array(call, 1, "ASORT");
    const Span span = span_of(call, array->size(), 2, "ASORT");
    const Value order = call.argument(4);
    // The sort works on a copy because an order block runs program code, which could resize the
    // array and invalidate iterators into it.
    std::vector<Value> part(array->begin() + std::ptrdiff_t(span.first),
                            array->begin() + std::ptrdiff_t(span.end));
    if (order.is_block()) {
        // The block answers whether its first argument belongs before its second; a result that is
        // not logical counts as no.
        std::stable_sort(part.begin(), part.end(), [&](const Value& a, const Value& b) {
            const Value arguments[] = {a, b};
            const Value result = run_block(call, order, arguments);
            return result.is_logical() && result.as_logical();
        });
    } else {
        std::stable_sort(part.begin(), part.end(), ascending);
    }
    // If the order block shrank the array, only the positions that still exist are written back.
    // Changes it made to elements inside the span are overwritten by the sorted copy.
    const std::size_t end = std::min(span.end, array->size());
    for (std::size_t i = span.first; i < end; ++i) {
        (*array)[i] = std::move(part[i - span.first]);
    }
    call.set_result(call.argument(1));
}

void parameter_count(CallContext& call) {
    // The interpreter's count is that of the procedure calling PCOUNT; call.argument_count() would
    // give the arguments of PCOUNT itself.
    call.set_result(Value::integer(std::int64_t(machine(call).argument_count())));
}

// The optional call level, 0 when missing. It is clamped before the conversion because a negative
// or enormous double has no defined value as std::size_t; -1 becomes 0.
std::size_t level_of(const CallContext& call, std::string_view function) {
    constexpr double deepest_level = 1e9;
    return std::size_t(std::clamp(std::trunc(number_or(call, 1, 0, function)), 0.0, deepest_level));
}

void procedure_name(CallContext& call) {
    call.set_result(Value::character(machine(call).procedure_name(level_of(call, "PROCNAME"))));
}

void procedure_line(CallContext& call) {
    call.set_result(
        Value::integer(std::int64_t(machine(call).procedure_line(level_of(call, "PROCLINE")))));
}

void type_of(CallContext& call) {
    const std::string& text = required_text(call, 1, "TYPE");
    call.set_result(Value::character(machine(call).type_of_text(text)));
}

void error_block(CallContext& call) {
    // The result is set before the block is replaced, so the program receives the previous block
    // and can put it back later.
    call.set_result(machine(call).error_block());
    if (call.argument(1).is_block()) {
        machine(call).set_error_block(call.argument(1));
    } else if (is_passed(call, 1)) {
        argument_error("ERRORBLOCK");
    }
}

void break_sequence(CallContext& call) {
    // Leaves by exception, so no result is set; the argument travels in the signal.
    throw BreakSignal{call.argument(1)};
}

void quit(CallContext& call) {
    // The exit code is the error level at this moment: after ERRORLEVEL(3), quitting ends with 3.
    throw QuitSignal{machine(call).error_level()};
}

void error_level(CallContext& call) {
    // As with ERRORBLOCK, the old level is returned even when a new one is set.
    call.set_result(Value::integer(machine(call).error_level()));
    if (is_passed(call, 1)) {
        // Only the low eight bits are kept, so 256 becomes 0.
        machine(call).set_error_level(std::uint8_t(call._parni(1)));
    }
}

void release_all(CallContext& call) {
    machine(call).release_privates(call.text_argument(1), call.text_argument(2));
}

void release_named(CallContext& call) {
    for (int n = 1; n <= call.argument_count(); ++n) {
        machine(call).release(call.text_argument(n));
    }
}

// PRIVATE name[n, m]: nested arrays of NILs, of at most this many elements in all.
constexpr double most_dimensioned_elements = 16'777'216;

// Builds the dimension given by argument n and calls itself for the ones after it.
// `elements_above` is the product of the outer sizes: for [2, 3] the inner calls get 2 and check 2
// * 3 = 6 against the limit.
Value dimensioned(const CallContext& call, int n, double elements_above) {
    const double size = std::trunc(required_number(call, n, "__DIMENSION"));
    // Checked before this level allocates anything. [4096, 4096] comes to exactly the limit and
    // passes; [4096, 4097] is refused at the second size.
    if (size < 0 || size * elements_above > most_dimensioned_elements) {
        argument_error("__DIMENSION");
    }
    ArrayElements elements(static_cast<std::size_t>(size));
    if (n < call.argument_count()) {
        // Each element gets an array built for it alone, so rows never share storage. With a size
        // of 0 the loop does not run and later sizes are not looked at.
        for (Value& element : elements) {
            element = dimensioned(call, n + 1, std::max(1.0, size * elements_above));
        }
    }
    return Value::array(std::move(elements));
}

void dimension(CallContext& call) {
    call.set_result(dimensioned(call, 1, 1));
}

// Cuts to a whole number and clamps to 0 through 255 before narrowing: -1 becomes 0 and 300
// becomes 255.
std::uint16_t coordinate(const CallContext& call, int n, int fallback) {
    const double value = number_or(call, n, fallback, "screen position");
    return std::uint16_t(std::clamp(std::trunc(value), 0.0, 255.0));
}

// Output in a colour of its own, the standard colour back after it.
void in_colour(CallContext& call, const Value& colour, const std::function<void()>& output) {
    Runtime& runtime = call.runtime();
    if (!colour.is_character()) {
        output();
        return;
    }
    ColourSetting colours;
    colours.standard = parse_colour_pair(colour.as_character());
    runtime.terminal().set_colours(colours);
    output();
    colours.standard = runtime.colours().standard;
    runtime.terminal().set_colours(colours);
}

// Calls TRANSFORM through the symbol table, in a context of its own so that the outer call's
// arguments and result stay untouched. Without a character picture, or with no TRANSFORM bound,
// the plain display text is used.
std::string shown_with_picture(CallContext& call, const Value& value, const Value& picture) {
    const Function* transform = call.runtime().symbols().lookup("TRANSFORM");
    if (!picture.is_character() || transform == nullptr) {
        return display_text(value);
    }
    CallContext inner(call.runtime(), {value, picture});
    (*transform)(inner);
    return display_text(inner.take_result());
}

void say(CallContext& call) {
    // The text is made before the colour changes, so an error raised while formatting leaves the
    // terminal's colours as they were.
    const std::string text = shown_with_picture(call, call.argument(1), call.argument(2));
    in_colour(call, call.argument(3), [&] { call.runtime().write_raw(text); });
}

// Takes the corners from arguments 1 to 4 of the calling function, which is why DISPBOX and
// __DISPFRAME must keep them in those places.
void draw_frame(CallContext& call, std::string_view frame, const Value& colour) {
    Runtime& runtime = call.runtime();
    const guest::FarPtr block = runtime.copy_to_block(frame);
    in_colour(call, colour, [&] {
        runtime.terminal().draw_box(coordinate(call, 1, 0), coordinate(call, 2, 0),
                                    coordinate(call, 3, 0), coordinate(call, 4, 0), block);
    });
    runtime.allocator().release(block);
}

void display_box(CallContext& call) {
    const Value& frame = call.argument(5);
    std::string characters(single_frame);
    // A character value supplies the frame itself, up to nine characters; the number 2 picks the
    // double frame, and whatever else is passed, or nothing, leaves the single one.
    if (frame.is_character()) {
        characters = frame.as_character().substr(0, 9);
    } else if (frame.is_numeric() && frame.as_numeric().value == 2) {
        characters = double_frame;
    }
    draw_frame(call, characters, call.argument(6));
}

void display_frame(CallContext& call) {
    const bool twice = call.argument(5).is_logical() && call.argument(5).as_logical();
    draw_frame(call, twice ? double_frame : single_frame, call.argument(6));
}

void clear_area(CallContext& call) {
    const std::uint16_t top = coordinate(call, 1, 0);
    const std::uint16_t left = coordinate(call, 2, 0);
    call.runtime().terminal().scroll_region(top, left, coordinate(call, 3, last_row),
                                            coordinate(call, 4, last_column), 0);
    call.runtime().terminal().set_cursor(top, left);
}

void scroll(CallContext& call) {
    // The line count keeps its sign, and its fraction is dropped by the conversion: 2.9 scrolls by
    // 2.
    call.runtime().terminal().scroll_region(
        coordinate(call, 1, 0), coordinate(call, 2, 0), coordinate(call, 3, last_row),
        coordinate(call, 4, last_column),
        std::int16_t(std::clamp(number_or(call, 5, 0, "SCROLL"), -255.0, 255.0)));
}

void last_row_of_screen(CallContext& call) {
    call.set_result(Value::integer(last_row));
}

void last_column_of_screen(CallContext& call) {
    call.set_result(Value::integer(last_column));
}

// __SCRSAVE(): the screen as a text; __SCRSAVE(.T.) keeps it for RESTORE SCREEN.
class ScreenSaves {
  public:
    void save(CallContext& call) {
        Runtime& runtime = call.runtime();
        const guest::FarPtr block = runtime.allocator().allocate(screen_save_bytes);
        runtime.terminal().save_window(block);
        // The bytes must be copied out before the block is released. The size, 15840, fits the
        // 16-bit length.
        std::string cells = runtime.read_block(block, std::uint16_t(screen_save_bytes));
        runtime.allocator().release(block);
        // In this form the screen stays here and no result is set; a later save of the same kind
        // replaces it.
        if (call.argument(1).is_logical() && call.argument(1).as_logical()) {
            kept_ = std::move(cells);
            return;
        }
        call.set_result(Value::character(std::move(cells)));
    }
    // A character argument takes precedence over the kept screen. The kept one is not cleared, so
    // it can be restored repeatedly; when there is nothing to restore, the screen is left alone.
    void restore(CallContext& call) {
        const std::string cells =
            call.argument(1).is_character() ? call.argument(1).as_character() : kept_;
        if (cells.empty()) {
            return;
        }
        Runtime& runtime = call.runtime();
        const guest::FarPtr block = runtime.copy_to_block(cells);
        runtime.terminal().restore_window(block);
        runtime.allocator().release(block);
    }

  private:
    std::string kept_;
};

std::int16_t wait_key(CallContext& call) {
    // The key code is read separately afterwards, so these two calls must stay in this order.
    call.runtime().terminal().get_key();
    return call.runtime().terminal().last_key_code();
}

void wait(CallContext& call) {
    Runtime& runtime = call.runtime();
    const std::string prompt = call.argument(1).is_character() ? call.argument(1).as_character()
                                                               : std::string(wait_prompt);
    runtime.write_text(std::string(new_line) + prompt);
    const std::int16_t key = wait_key(call);
    // Keys outside this range, Enter among them, still end the wait but echo nothing and return
    // "".
    const bool printable = key >= ' ' && key <= 0xFF;
    const std::string typed = printable ? std::string(1, char(key)) : std::string();
    runtime.write_text(typed);
    call.set_result(Value::character(typed));
}

// A line typed after the prompt: Enter ends it, Backspace takes back, Esc gives "".
std::string typed_line(CallContext& call) {
    Runtime& runtime = call.runtime();
    if (call.argument(1).is_character()) {
        runtime.write_text(std::string(new_line) + call.argument(1).as_character());
    }
    std::string line;
    while (true) {
        const std::int16_t key = wait_key(call);
        if (key == enter_key) {
            return line;
        }
        if (key == escape_key) {
            return {};
        }
        // With an empty line Backspace falls through to the next test, fails it as a control code
        // and does nothing, so the prompt cannot be erased.
        if (key == backspace_key && !line.empty()) {
            line.pop_back();
            // Steps back, overwrites the character with a space and steps back again.
            runtime.write_text("\b \b");
        } else if (key >= ' ' && key <= 0xFF && line.size() < longest_string) {
            line.push_back(char(key));
            runtime.write_text(std::string(1, char(key)));
        }
    }
}

void accept(CallContext& call) {
    call.set_result(Value::character(typed_line(call)));
}

// INPUT: the line typed is an expression; an empty one gives NIL.
void input(CallContext& call) {
    const std::string line = typed_line(call);
    // A line of spaces alone counts as empty, and so does one abandoned with Esc.
    if (line.find_first_not_of(' ') == std::string::npos) {
        return;
    }
    call.set_result(call.runtime().evaluate_macro(line));
}

void eject(CallContext& call) {
    const std::string form_feed = "\f";
    Runtime& runtime = call.runtime();
    // The printer call takes a far pointer, so even this single character needs a guest block.
    const guest::FarPtr block = runtime.copy_to_block(form_feed);
    runtime.terminal().write_printer(block, std::uint16_t(form_feed.size()));
    runtime.allocator().release(block);
}

} // namespace

void bind_language_builtins(SymbolTable& symbols) {
    // Both screen functions capture this pointer, so they work on the same kept screen and it
    // lives as long as either binding does.
    auto screens = std::make_shared<ScreenSaves>();
    const std::pair<std::string_view, Function> builtins[] = {
        {"EVAL", eval},
        {"AEVAL", array_eval},
        {"ASCAN", array_scan},
        {"ASORT", array_sort},
        {"PCOUNT", parameter_count},
        {"PROCNAME", procedure_name},
        {"PROCLINE", procedure_line},
        {"TYPE", type_of},
        {"ERRORBLOCK", error_block},
        {"BREAK", break_sequence},
        {"__QUIT", quit},
        {"ERRORLEVEL", error_level},
        {"__MVRELEASE", release_all},
        {"__MVXRELEASE", release_named},
        {"__DIMENSION", dimension},
        {"__SAY", say},
        {"DISPBOX", display_box},
        {"__DISPFRAME", display_frame},
        {"__ATCLEAR", clear_area},
        {"SCROLL", scroll},
        {"MAXROW", last_row_of_screen},
        {"MAXCOL", last_column_of_screen},
        {"__SCRSAVE", [screens](CallContext& call) { screens->save(call); }},
        {"__SCRREST", [screens](CallContext& call) { screens->restore(call); }},
        {"__WAIT", wait},
        {"__ACCEPT", accept},
        {"__INPUT", input},
        {"__EJECT", eject},
    };
    for (const auto& [name, function] : builtins) {
        symbols.bind(name, function, Binding::builtin, "the run time");
    }
}

} // namespace runtime
