// The run time's string functions: searching, replacing, padding, character classes, SOUNDEX
// and TRANSFORM.
#include "runtime/arguments.hpp"
#include "runtime/builtin_families.hpp"
#include "runtime/dates.hpp"
#include "runtime/extend.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/operators.hpp"
#include "runtime/picture.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace runtime {

namespace {

// The letter and three digits.
constexpr std::size_t soundex_length = 4;

// Turns an offset from 0 into a position from 1; npos becomes 0, the language's "not found".
Value position(std::size_t found) {
    return Value::integer(found == std::string::npos ? 0 : std::int64_t(found) + 1);
}

// AT(cSearch, cTarget): where the search first stands, from 1; 0 when it is not there or empty.
void at(CallContext& call) {
    const std::string& search = required_text(call, 1, "AT");
    const std::string& target = required_text(call, 2, "AT");
    // An empty search is ruled out first, since find would report it at offset 0 and AT would
    // answer 1.
    call.set_result(position(search.empty() ? std::string::npos : target.find(search)));
}

// The last occurrence, still counted from the left: RAT("a", "banana") is 6. An empty search gives
// 0, as in AT.
void rat(CallContext& call) {
    const std::string& search = required_text(call, 1, "RAT");
    const std::string& target = required_text(call, 2, "RAT");
    call.set_result(position(search.empty() ? std::string::npos : target.rfind(search)));
}

// An optional count: the fallback stands in when argument n was not passed.
std::size_t count_or(const CallContext& call, int n, std::size_t fallback, std::string_view name) {
    return is_passed(call, n) ? character_count(call, n, name) : fallback;
}

// STRTRAN(c, cSearch [, cReplace [, nStart [, nCount]]]): from the nStart-th occurrence on,
// nCount of them (all when left out) replaced.
void string_translate(CallContext& call) {
    const std::string& text = required_text(call, 1, "STRTRAN");
    const std::string& search = required_text(call, 2, "STRTRAN");
    const std::string replacement = is_passed(call, 3) ? required_text(call, 3, "STRTRAN") : "";
    // A start of 0 means the same as 1.
    const std::size_t first = std::max<std::size_t>(count_or(call, 4, 1, "STRTRAN"), 1);
    // npos serves as "no limit", a number of replacements no text can reach.
    const std::size_t wanted = count_or(call, 5, std::string::npos, "STRTRAN");
    // An empty search would match at the same place again and again without moving on, so the loop
    // below would not end.
    if (search.empty()) {
        call.set_result(Value::character(text));
        return;
    }
    std::string result;
    std::size_t occurrence = 0;
    std::size_t replaced = 0;
    std::size_t at = 0;
    // The search goes on in the source text behind the last match, so a replacement that contains
    // the search is not replaced again. STRTRAN("aXbXc", "X", "-", 2) copies the first X as it is
    // and gives "aXb-c".
    for (std::size_t found = text.find(search); found != std::string::npos;
         found = text.find(search, at)) {
        ++occurrence;
        result.append(text, at, found - at);
        const bool replace = occurrence >= first && replaced < wanted;
        result += replace ? replacement : search;
        replaced += replace ? 1 : 0;
        at = found + search.size();
        // Tested after each match, so a long replacement stops the work early instead of after the
        // whole text is built.
        if (result.size() > longest_string) {
            throw RuntimeError{"string too long"};
        }
    }
    result.append(text, at);
    call.set_result(Value::character(std::move(result)));
}

// STUFF(c, nStart, nDelete, cInsert).
void stuff(CallContext& call) {
    const std::string& text = required_text(call, 1, "STUFF");
    const double start = std::trunc(required_number(call, 2, "STUFF"));
    // A start below 1 acts as 1, one past the end appends. STUFF("abcdef", 3, 2, "XY") has from =
    // 2 and removed = 2 and gives "abXYef".
    const auto from = std::size_t(std::clamp(start - 1, 0.0, double(text.size())));
    // Limits the deletion to what is left behind the start; from is at most the text's size, so
    // the subtraction cannot wrap.
    const std::size_t removed = std::min(character_count(call, 3, "STUFF"), text.size() - from);
    const std::string inserted = is_passed(call, 4) ? required_text(call, 4, "STUFF") : "";
    std::string result = text.substr(0, from) + inserted + text.substr(from + removed);
    if (result.size() > longest_string) {
        throw RuntimeError{"string too long"};
    }
    call.set_result(Value::character(std::move(result)));
}

// What PADR and its kin pad: a number as STR shows it without its leading blanks, a date as
// DTOC shows it.
std::string text_to_pad(CallContext& call, std::string_view name) {
    const Value& value = call.argument(1);
    switch (value.type()) {
    case Type::character: return value.as_character();
    case Type::numeric: {
        const std::string shown = format_number(value.as_numeric());
        // For a text of nothing but blanks the search gives npos; min turns that into the size,
        // and substr gives an empty string instead of throwing.
        return shown.substr(std::min(shown.find_first_not_of(' '), shown.size()));
    }
    case Type::date: return format_date(value.as_date(), call.runtime().settings().date_format());
    default: argument_error(name);
    }
}

// The side the fill goes on, not the side the text ends up on.
enum class Side { right, left, centre };

template <Side side> Function pad(std::string name) {
    return [name](CallContext& call) {
        std::string text = text_to_pad(call, name);
        const std::size_t width = character_count(call, 2, name);
        // Refused before the fill is built, so a huge width costs no memory.
        if (width > longest_string) {
            throw RuntimeError{"string too long"};
        }
        const std::string fill = is_passed(call, 3) ? required_text(call, 3, name) : " ";
        // One character does the filling: the first of the third argument, or a blank when that is
        // empty.
        const char with = fill.empty() ? ' ' : fill[0];
        // A text that is too long keeps its first characters whichever side is padded, for PADL as
        // well.
        if (text.size() >= width) {
            call.set_result(Value::character(text.substr(0, width)));
            return;
        }
        const std::size_t missing = width - text.size();
        // When centring, an odd blank goes behind the text: PADC("ab", 5) has 3 missing, 1 before
        // and 2 after.
        const std::size_t before = side == Side::left     ? missing
                                   : side == Side::centre ? missing / 2
                                                          : 0;
        call.set_result(Value::character(std::string(before, with) + text +
                                         std::string(missing - before, with)));
    };
}

// Looks at the first byte alone; an empty text gives false. The cast keeps bytes above 127 from
// reaching the test as negative numbers.
template <int (*test)(int)> Function first_character_is(std::string name) {
    return [name](CallContext& call) {
        const std::string& text = required_text(call, 1, name);
        call.set_result(
            Value::logical(!text.empty() && test(static_cast<unsigned char>(text[0])) != 0));
    };
}

// Plain ranges, so the answer does not depend on the C locale; soundex also relies on this to stay
// inside its table of codes.
int is_ascii_letter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
int is_ascii_digit(int c) {
    return c >= '0' && c <= '9';
}
int is_ascii_upper(int c) {
    return c >= 'A' && c <= 'Z';
}
int is_ascii_lower(int c) {
    return c >= 'a' && c <= 'z';
}

// The American Soundex code of a letter; '0' for vowels and Y, ' ' for H and W, which do not
// part two letters of the same code.
char soundex_digit(char letter) {
    // One code for each letter from A to Z, so the letter must be an ASCII capital.
    static constexpr std::string_view codes = "01230120022455012623010202";
    return letter == 'H' || letter == 'W' ? ' ' : codes[std::size_t(letter - 'A')];
}

// SOUNDEX(c): the first letter and three digits; four blanks when the text has no letter.
void soundex(CallContext& call) {
    const std::string& text = required_text(call, 1, "SOUNDEX");
    std::string code;
    char previous = 0;
    // "Letter" gives L, then 3 for the first T; the second T has the same code and is dropped, R
    // adds 6, and the padding makes it L360.
    for (const char c : text) {
        if (!is_ascii_letter(static_cast<unsigned char>(c))) {
            continue;
        }
        const char letter = char(std::toupper(static_cast<unsigned char>(c)));
        const char digit = soundex_digit(letter);
        if (code.empty()) {
            code.push_back(letter);
        } else if (digit != '0' && digit != ' ' && digit != previous) {
            code.push_back(digit);
        }
        // A vowel resets previous, so the same digit may follow again; H, W and characters that
        // are not letters leave it standing. The first letter's code counts too: in "Scar" the C
        // is dropped after the S, which gives S600.
        if (digit != ' ') {
            previous = digit;
        }
        if (code.size() == soundex_length) {
            break;
        }
    }
    if (code.empty()) {
        code = std::string(soundex_length, ' ');
    }
    // Fills a short code with zeros; the loop stops at four, so nothing is cut off, and the four
    // blanks are already full length.
    code.resize(soundex_length, '0');
    call.set_result(Value::character(code));
}

// TRANSFORM(x, cPicture).
void transform(CallContext& call) {
    const std::string picture = is_passed(call, 2) ? required_text(call, 2, "TRANSFORM") : "";
    // NIL and arrays have no picture form and are refused before the picture is parsed.
    if (call.argument(1).is_nil() || call.argument(1).is_array()) {
        argument_error("TRANSFORM");
    }
    call.set_result(Value::character(
        transform_value(call.argument(1), Picture::parse(picture), call.runtime().settings())));
}

} // namespace

// PADR, ISALPHA and their kin are built here as closures; the name given to each is what its
// argument errors show.
void bind_string_builtins(SymbolTable& symbols) {
    const BuiltinEntry family[] = {
        {"AT", at},
        {"RAT", rat},
        {"STRTRAN", string_translate},
        {"STUFF", stuff},
        {"PADR", pad<Side::right>("PADR")},
        {"PADL", pad<Side::left>("PADL")},
        {"PADC", pad<Side::centre>("PADC")},
        {"ISALPHA", first_character_is<is_ascii_letter>("ISALPHA")},
        {"ISDIGIT", first_character_is<is_ascii_digit>("ISDIGIT")},
        {"ISUPPER", first_character_is<is_ascii_upper>("ISUPPER")},
        {"ISLOWER", first_character_is<is_ascii_lower>("ISLOWER")},
        {"SOUNDEX", soundex},
        {"TRANSFORM", transform},
    };
    bind_builtin_family(symbols, family);
}

} // namespace runtime
