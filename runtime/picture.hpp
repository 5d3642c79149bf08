#pragma once
// Picture clauses: the functions (after @) and the template that TRANSFORM and the form engine
// lay a value out by. Template characters: A letter, N letter or digit, X anything, 9 digit
// (and sign for numbers), # digit, blank or sign, ! anything in upper case, L T/F, Y Y/N, and
// for numbers . , $ *. Anything else in a template is shown as it stands.
#include "runtime/settings.hpp"
#include "runtime/value.hpp"

#include <string>
#include <string_view>

namespace runtime {

struct Picture {
    // The function letters in upper case ("R!", "Z"), without the @.
    std::string functions;
    std::string mask;
    // @S<n>: the width a character field scrolls in; 0 when none.
    int scroll_width = 0;

    // "@! AAA", "999.99", "@R 99/99": the functions end at the first blank.
    static Picture parse(std::string_view text);
    bool has(char function) const { return functions.find(function) != std::string::npos; }
};

// Whether a template character takes a character of the value.
bool is_mask_position(char c);
// Whether a template character of a number's template takes a digit.
bool is_digit_position(char c);

// TRANSFORM: the value laid out by the picture; a number that does not fit the template gives
// asterisks. Dates follow the date format (@E: the British order).
std::string transform_value(const Value& value, const Picture& picture, const Settings& settings);

// The date format a picture gives: @E the British order, else the setting's.
std::string date_format_for(const Picture& picture, const Settings& settings);

// The template a field of a number has when its picture gives none: as STR shows it.
std::string number_mask(const Numeric& number);

} // namespace runtime
