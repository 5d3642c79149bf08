#include "runtime/value.hpp"

#include <cmath>

namespace runtime {

namespace {
constexpr double word_range = 65536.0;

Type type_of(const Nil&) {
    return Type::nil;
}
Type type_of(const std::string&) {
    return Type::character;
}
Type type_of(const Numeric&) {
    return Type::numeric;
}
Type type_of(bool) {
    return Type::logical;
}
Type type_of(const Date&) {
    return Type::date;
}
Type type_of(const Array&) {
    return Type::array;
}
Type type_of(const Block&) {
    return Type::block;
}
Type type_of(const Object&) {
    return Type::object;
}
// A reference never is its own target.
Type type_of(const Reference&) {
    return Type::nil;
}
} // namespace

Value Value::integer(std::int64_t number, int width) {
    return Value(Storage(Numeric{double(number), true, width, 0}));
}

Value Value::number(double number, int decimals, int width) {
    return Value(Storage(Numeric{number, false, width, decimals}));
}

Value Value::array(ArrayElements elements) {
    return Value(Storage(std::make_shared<ArrayElements>(std::move(elements))));
}

const Value& Value::target() const {
    if (const auto* reference = std::get_if<Reference>(&storage_)) {
        return reference->slot->target();
    }
    return *this;
}

Value& Value::target() {
    if (auto* reference = std::get_if<Reference>(&storage_)) {
        return reference->slot->target();
    }
    return *this;
}

Type Value::type() const {
    return std::visit([](const auto& held) { return type_of(held); }, target().storage_);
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
    if (!std::isfinite(whole)) {
        return 0;
    }
    double low = std::fmod(whole, word_range);
    if (low < 0) {
        low += word_range;
    }
    return std::uint16_t(low);
}

} // namespace runtime
