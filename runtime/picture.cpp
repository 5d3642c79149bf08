/*
 * Turns a value and a picture into the text to show. A picture's text is first parsed into
 * function letters and a template, and the value's type then picks the layout. Characters walk
 * through the template position by position; numbers are formatted to the width its digit places
 * give, laid into it, and then decorated by the function letters in a fixed order. No state is
 * kept between calls: the date format and the century setting come in with the settings.
 */
#include "runtime/picture.hpp"

#include "runtime/dates.hpp"
#include "runtime/format.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace runtime {

namespace {

constexpr std::string_view british_format = "dd/mm/yy";
constexpr std::string_view mask_characters = "ANX9#!LY";

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// With a template the result has the template's length: a longer text is cut and a shorter one
// filled with blanks. Under 99/99 the text 12345 gives 12/45, since the slash uses up the 3, while
// @R 99/99 gives 12/34.
std::string transform_character(const std::string& text, const Picture& picture) {
    const bool all_upper = picture.has('!');
    if (picture.mask.empty()) {
        std::string result = text;
        if (all_upper) {
            std::ranges::transform(result, result.begin(), upper);
        }
        return result;
    }
    std::string result;
    std::size_t from = 0;
    for (const char position : picture.mask) {
        if (!is_mask_position(position)) {
            result.push_back(position);
            // Without @R a literal stands in the place of the value's character.
            from += picture.has('R') ? 0 : 1;
            continue;
        }
        const char c = from < text.size() ? text[from] : ' ';
        ++from;
        result.push_back(all_upper || position == '!' ? upper(c) : c);
    }
    return result;
}

struct DigitLayout {
    std::size_t whole = 0;
    std::size_t decimals = 0;
};

// Digit places after the first point are decimals and the others whole, so $9,999.99 gives 5 and
// 2.
DigitLayout layout_of(std::string_view mask) {
    DigitLayout layout;
    const std::size_t point = mask.find('.');
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (is_digit_position(mask[i])) {
            ++(point != std::string_view::npos && i > point ? layout.decimals : layout.whole);
        }
    }
    return layout;
}

// The number's digits laid into the template's digit places, commas shown where a digit
// stands before them, leading blanks filled with $ or * where the template has them.
std::string lay_into_mask(double value, std::string_view mask) {
    const DigitLayout layout = layout_of(mask);
    // The point takes a column of the formatted number but is no digit place, hence the extra one:
    // 999.99 asks for width 6 with 2 decimals.
    const int width = int(layout.whole + (layout.decimals > 0 ? layout.decimals + 1 : 0));
    std::string digits = format_number(value, width, int(layout.decimals));
    if (layout.decimals > 0 && digits.find('*') == std::string::npos) {
        // The template brings its own point, so the formatted one goes: 1.50 for 999.99 is left as
        // two blanks and 150, one character per digit place.
        digits.erase(digits.size() - layout.decimals - 1, 1);
    } else if (layout.decimals > 0) {
        // Asterisks hold no point to take out; dropping one leaves as many as there are digit
        // places.
        digits.pop_back();
    }
    std::string result;
    std::size_t next = 0;
    bool digit_seen = false;
    for (const char position : mask) {
        if (is_digit_position(position)) {
            const char c = next < digits.size() ? digits[next++] : ' ';
            digit_seen = digit_seen || (c != ' ' && c != '-');
            result.push_back(c == ' ' && (position == '$' || position == '*') ? position : c);
        } else if (position == ',') {
            const char before = result.empty() ? ' ' : result.back();
            // Before the first digit a comma takes on the fill character to its left, so 12 in
            // $$,$$$ gives $$$$12.
            const bool filled = before == '$' || before == '*';
            result.push_back(digit_seen ? ',' : (filled ? before : ' '));
        } else {
            result.push_back(position);
        }
    }
    return result;
}

std::string in_parentheses(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return text;
    }
    // The opening parenthesis uses the last leading blank if there is one, so the text grows by
    // one character; otherwise it grows by two.
    if (first > 0) {
        text[first - 1] = '(';
    } else {
        text.insert(0, "(");
    }
    return text + ")";
}

std::string left_justified(const std::string& text) {
    const std::size_t first = std::min(text.find_first_not_of(' '), text.size());
    return text.substr(first) + std::string(first, ' ');
}

std::string swap_point_and_comma(std::string text) {
    for (char& c : text) {
        c = c == '.' ? ',' : (c == ',' ? '.' : c);
    }
    return text;
}

std::string transform_number(const Numeric& number, const Picture& picture) {
    const bool parenthesised = picture.has('(') && number.value < 0;
    const bool debit = picture.has('X') && number.value < 0;
    const double shown_value = parenthesised || debit ? -number.value : number.value;
    std::string text;
    if (picture.mask.empty()) {
        Numeric unsigned_number = number;
        unsigned_number.value = shown_value;
        text = format_number(unsigned_number);
    } else {
        text = lay_into_mask(shown_value, picture.mask);
    }
    // The value itself is tested, not its digits, so 0.001 under 9.99 is not blanked. The blanks
    // keep the width of the number.
    if (picture.has('Z') && number.value == 0) {
        return std::string(text.size(), ' ');
    }
    // The order matters: the parenthesis wants the leading blanks that left justification moves to
    // the end, and CR or DB must follow that padding.
    if (parenthesised) {
        text = in_parentheses(text);
    }
    if (picture.has('B')) {
        text = left_justified(text);
    }
    if (picture.has('C') && number.value > 0) {
        text += " CR";
    }
    if (debit) {
        text += " DB";
    }
    // Swapped last, because the steps before rely on the point as the decimal sign: 1,234.50
    // becomes 1.234,50.
    return picture.has('E') ? swap_point_and_comma(text) : text;
}

std::string transform_logical(bool truth, const Picture& picture) {
    const bool yes_no = !picture.mask.empty() && upper(picture.mask[0]) == 'Y';
    if (yes_no) {
        return truth ? "Y" : "N";
    }
    return truth ? "T" : "F";
}

} // namespace

Picture Picture::parse(std::string_view text) {
    Picture picture;
    if (text.empty() || text[0] != '@') {
        picture.mask = std::string(text);
        return picture;
    }
    const std::size_t blank = text.find(' ');
    const std::string_view functions =
        text.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const char letter = upper(functions[i]);
        if (letter == 'S') {
            // The digits are consumed here so that they do not end up among the function letters:
            // @S10 XXX gives the function S, a scroll width of 10 and the template XXX.
            while (i + 1 < functions.size() &&
                   std::isdigit(static_cast<unsigned char>(functions[i + 1]))) {
                picture.scroll_width = picture.scroll_width * 10 + (functions[++i] - '0');
            }
        }
        picture.functions.push_back(letter);
    }
    if (blank != std::string_view::npos) {
        picture.mask = std::string(text.substr(blank + 1));
    }
    return picture;
}

bool is_mask_position(char c) {
    // Lower-case letters count too, so an x in a template takes a character and is not shown as a
    // literal.
    return mask_characters.find(upper(c)) != std::string_view::npos;
}

bool is_digit_position(char c) {
    return c == '9' || c == '#' || c == '$' || c == '*';
}

std::string date_format_for(const Picture& picture, const Settings& settings) {
    if (!picture.has('E')) {
        return settings.date_format();
    }
    std::string format(british_format);
    if (settings.century()) {
        format += "yy";
    }
    return format;
}

std::string transform_value(const Value& value, const Picture& picture, const Settings& settings) {
    switch (value.type()) {
    case Type::character: return transform_character(value.as_character(), picture);
    case Type::numeric: return transform_number(value.as_numeric(), picture);
    case Type::date: return format_date(value.as_date(), date_format_for(picture, settings));
    case Type::logical: return transform_logical(value.as_logical(), picture);
    default: break;
    }
    return {};
}

std::string number_mask(const Numeric& number) {
    const std::string shown = format_number(number);
    // Leading blanks and a sign become digit places as well, so 12.50 shown in 8 columns gives
    // 99999.99 and the field keeps that width.
    std::string mask(shown.size(), '9');
    const std::size_t point = shown.find('.');
    if (point != std::string::npos) {
        mask[point] = '.';
    }
    return mask;
}

} // namespace runtime
