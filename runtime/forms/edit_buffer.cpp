/*
 * Holds a field's value as editable text and turns it back into a value. The constructor picks a
 * mask for the value's type and lays the text out under it; from then on text_ and mask_ have one
 * length, and an index means the same place in both. Moving, typing and deleting go by editable(),
 * so the template's fixed characters stay put. value() reads the text back by type, with original_
 * supplying what the text doesn't show.
 */
#include "runtime/forms/edit_buffer.hpp"

#include "runtime/dates.hpp"
#include "runtime/format.hpp"
#include "runtime/forms/form_screen.hpp"

#include <algorithm>
#include <cctype>

namespace runtime {

namespace {

constexpr char blank = ' ';

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Letters become digit places and separators stay, so mm/dd/yy gives 99/99/99 and typing needs no
// date case of its own.
std::string date_mask(const std::string& format) {
    std::string mask = format;
    for (char& c : mask) {
        c = is_letter(c) ? '9' : c;
    }
    return mask;
}

bool is_yes_no(const Picture& picture) {
    return !picture.mask.empty() && upper_case(picture.mask[0]) == 'Y';
}

// A logical's key as T or F; 0 for a key that is neither.
char truth_of(char c) {
    switch (upper_case(c)) {
    case 'T':
    case 'Y': return 'T';
    case 'F':
    case 'N': return 'F';
    default: return '\0';
    }
}

} // namespace

EditBuffer::EditBuffer(const Value& value, const Picture& picture, const Settings& settings)
    : type_(value.type()), original_(value), picture_(picture), epoch_(settings.epoch()) {
    // A type not listed here gets an empty mask, so no place is editable and value() hands the
    // original back.
    switch (type_) {
    case Type::character:
        mask_ = picture.mask.empty() ? std::string(value.as_character().size(), 'X') : picture.mask;
        text_ = transform_value(value, picture, settings);
        break;
    case Type::numeric:
        mask_ = picture.mask.empty() ? number_mask(value.as_numeric()) : picture.mask;
        text_ = transform_value(value, Picture{.functions = {}, .mask = mask_}, settings);
        break;
    case Type::date:
        date_format_ = date_format_for(picture, settings);
        mask_ = date_mask(date_format_);
        text_ = format_date(value.as_date(), date_format_);
        break;
    case Type::logical:
        mask_ = is_yes_no(picture) ? "Y" : "L";
        text_ = transform_value(value, picture, settings);
        break;
    default: break;
    }
    // The methods below use one index for text_ and mask_, so their lengths must agree; short text
    // is padded with blanks and long text cut.
    text_.resize(mask_.size(), blank);
}

char EditBuffer::mask_at(std::size_t at) const {
    return at < mask_.size() ? mask_[at] : '\0';
}

bool EditBuffer::editable(std::size_t at) const {
    const char mask = mask_at(at);
    if (mask == '\0') {
        return false;
    }
    return type_ == Type::numeric ? is_digit_position(mask) : is_mask_position(mask);
}

// Gives 0 when no place is editable, so the result alone proves nothing: put() and remove() test
// the place again.
std::size_t EditBuffer::first() const {
    for (std::size_t at = 0; at < mask_.size(); ++at) {
        if (editable(at)) {
            return at;
        }
    }
    return 0;
}

std::size_t EditBuffer::last() const {
    for (std::size_t at = mask_.size(); at > 0; --at) {
        if (editable(at - 1)) {
            return at - 1;
        }
    }
    return 0;
}

std::size_t EditBuffer::next(std::size_t at) const {
    for (std::size_t candidate = at + 1; candidate < mask_.size(); ++candidate) {
        if (editable(candidate)) {
            return candidate;
        }
    }
    // Handing back the same place is what tells remove() that it has reached the last one.
    return at;
}

std::size_t EditBuffer::previous(std::size_t at) const {
    for (std::size_t candidate = at; candidate > 0; --candidate) {
        if (editable(candidate - 1)) {
            return candidate - 1;
        }
    }
    return at;
}

bool EditBuffer::accepts(char mask, char c) const {
    const bool sign = c == '-' || c == '+';
    switch (upper_case(mask)) {
    case '9':
    case '$':
    // Dates share the 9 mask with numbers but take digits alone; a sign or blank passes here only
    // in a number.
    case '*': return is_digit(c) || (type_ == Type::numeric && (sign || c == blank));
    case '#': return is_digit(c) || sign || c == blank;
    case 'A': return is_letter(c);
    case 'N': return is_letter(c) || is_digit(c);
    case 'L':
    case 'Y': return truth_of(c) != '\0';
    default: return true;
    }
}

bool EditBuffer::put(std::size_t at, char c, TypingMode mode) {
    if (!editable(at) || !accepts(mask_at(at), c)) {
        return false;
    }
    const char mask = upper_case(mask_at(at));
    if (mask == '!' || picture_.has('!')) {
        c = upper_case(c);
    }
    if (mask == 'L' || mask == 'Y') {
        const bool truth = truth_of(c) == 'T';
        c = mask == 'Y' ? (truth ? 'Y' : 'N') : (truth ? 'T' : 'F');
    }
    // Works from the last place down so that nothing is overwritten before it is copied; the last
    // character drops out. X put at 1 in ABCD: D gives way to C, C to B, then X lands, leaving
    // AXBC.
    if (mode == TypingMode::insert && type_ == Type::character) {
        for (std::size_t to = last(); to > at; to = previous(to)) {
            text_[to] = text_[previous(to)];
        }
    }
    text_[at] = c;
    changed_ = true;
    return true;
}

void EditBuffer::remove(std::size_t at) {
    if (!editable(at)) {
        return;
    }
    std::size_t to = at;
    for (std::size_t from = next(at); from != to; from = next(from)) {
        text_[to] = text_[from];
        to = from;
    }
    text_[to] = blank;
    changed_ = true;
}

void EditBuffer::clear_from(std::size_t at) {
    for (; at < text_.size(); ++at) {
        if (editable(at)) {
            text_[at] = blank;
        }
    }
    changed_ = true;
}

std::size_t EditBuffer::to_decimal_point(std::size_t at) {
    const std::size_t point = mask_.find('.');
    if (type_ != Type::numeric || point == std::string::npos) {
        return at;
    }
    // Typed characters are gathered without their blanks and padded on the left to the number of
    // places: under 999.99, 12 and a blank become a blank and 12, and the place returned is 4, the
    // first decimal.
    std::string whole;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < point; ++i) {
        if (editable(i)) {
            places.push_back(i);
            if (text_[i] != blank) {
                whole.push_back(text_[i]);
            }
        }
    }
    whole.insert(0, places.size() - std::min(places.size(), whole.size()), blank);
    for (std::size_t i = 0; i < places.size(); ++i) {
        text_[places[i]] = whole[i];
    }
    changed_ = true;
    const std::size_t after = next(point);
    return editable(after) ? after : at;
}

std::optional<Value> EditBuffer::number_value() const {
    std::string number;
    bool negative = false;
    int decimals = 0;
    bool after_point = false;
    // The point comes from the mask and the digits from editable places; other fixed characters
    // are passed over. decimals counts places, not digits typed, so 1.5 under 999.99 still gets 2.
    // A minus at any editable place makes the number negative.
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const char c = text_[i];
        if (mask_[i] == '.') {
            number.push_back('.');
            after_point = true;
        } else if (editable(i)) {
            decimals += after_point ? 1 : 0;
            negative = negative || c == '-';
            if (is_digit(c)) {
                number.push_back(c);
            }
        }
    }
    const Value read = read_number(number);
    const double magnitude = read.as_numeric().value;
    const double value = negative ? -magnitude : magnitude;
    const auto width = int(mask_.size());
    if (decimals > 0) {
        return Value::number(value, decimals, width);
    }
    return Value::integer(std::int64_t(value), width);
}

std::optional<Value> EditBuffer::character_value() const {
    const std::string& before = original_.as_character();
    std::string result;
    if (picture_.has('R')) {
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (editable(i)) {
                result.push_back(text_[i]);
            }
        }
    } else {
        result = text_;
    }
    // A template shorter than the value shows just its start; the rest is put back here.
    // ABCDEFGHIJ edited to XYZ under XXX gives XYZDEFGHIJ.
    if (before.size() > result.size()) {
        result += before.substr(result.size());
    }
    return Value::character(std::move(result));
}

std::optional<Value> EditBuffer::value() const {
    switch (type_) {
    case Type::character: return character_value();
    case Type::numeric: return number_value();
    // An all-blank date is accepted as an empty one and must be sorted out before parsing, since
    // day number 0 from parse_date means a refusal here.
    case Type::date: {
        bool blank_date = true;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            blank_date = blank_date && (!editable(i) || text_[i] == blank);
        }
        if (blank_date) {
            return Value::date(0);
        }
        const Date day = parse_date(text_, date_format_, epoch_);
        return day.day_number == 0 ? std::nullopt
                                   : std::optional<Value>(Value::date(day.day_number));
    }
    case Type::logical: return Value::logical(!text_.empty() && truth_of(text_[0]) == 'T');
    default: return original_;
    }
}

} // namespace runtime
