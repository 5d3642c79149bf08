/*
 * Builds numbers and arrays, finds object members and turns values, types and names into words,
 * letters and upper-case text.
 */
#include "runtime/value.hpp"

#include <cmath>

namespace runtime {

namespace {
constexpr double word_range = 65536.0;
} // namespace

Value Value::number(double number, int decimals, int width) {
    return Value(Storage(Numeric{number, false, width, decimals}));
}

Value Value::array(ArrayElements elements) {
    return Value(Storage(std::make_shared<ArrayElements>(std::move(elements))));
}

char type_letter(Type type) {
    switch (type) {
    case Type::character: return 'C';
    case Type::numeric: return 'N';
    case Type::logical: return 'L';
    case Type::date: return 'D';
    case Type::array: return 'A';
    case Type::block: return 'B';
    case Type::object: return 'O';
    case Type::nil: break;
    }
    return 'U';
}

Value* ObjectData::member(std::string_view name) {
    // The pointer handed back points into the vector itself, so adding a member later may leave it
    // dangling.
    for (auto& [member_name, value] : members) {
        if (member_name == name) {
            return &value;
        }
    }
    return nullptr;
}

std::uint16_t first_value_word(const Value& value) {
    if (value.is_logical()) {
        return value.as_logical() ? 1 : 0;
    }
    if (!value.is_numeric()) {
        return 0;
    }
    const double whole = std::trunc(value.as_numeric().value);
    // An infinity or NaN has no usable remainder, and converting NaN to an integer is undefined.
    if (!std::isfinite(whole)) {
        return 0;
    }
    double low = std::fmod(whole, word_range);
    // fmod keeps the sign of the number, so -1.5 is cut to -1 and wraps to 65535, while 70000
    // gives 4464.
    if (low < 0) {
        low += word_range;
    }
    return std::uint16_t(low);
}

std::string upper_case(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace runtime
