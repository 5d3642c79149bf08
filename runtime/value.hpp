#pragma once
// The values of the language: what variables hold, expressions yield and library functions
// receive and return.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace runtime {

class Value;

struct Nil {
    friend bool operator==(Nil, Nil) = default;
};

// A number keeps how it is shown: its display width and decimals. `integer` marks a value of the
// language's integer kinds (results of _retni/_retnl, whole literals, arithmetic on them).
struct Numeric {
    // The width the run time gives a number that nobody sized: STR shows it in 10 places (plus
    // the point and its decimals).
    static constexpr int unsized = 255;

    double value = 0;
    bool integer = true;
    int width = unsized;
    int decimals = 0;
};

// A day number: the Julian day, 0 for the empty date.
struct Date {
    std::int32_t day_number = 0;
    friend bool operator==(Date, Date) = default;
};

// Arrays are shared by reference, as the language passes and assigns them.
using ArrayElements = std::vector<Value>;
using Array = std::shared_ptr<ArrayElements>;

// A variable passed with @: the callee reads and writes the caller's slot.
struct Reference {
    std::shared_ptr<Value> slot;
};

// A code block: its compiled code and the variables it captured (runtime/machine.hpp).
struct CodeBlock;
using Block = std::shared_ptr<CodeBlock>;

// An object of a class the run time knows (the error object): named members.
struct ObjectData;
using Object = std::shared_ptr<ObjectData>;

enum class Type { nil, character, numeric, logical, date, array, block, object };

class Value {
  public:
    using Storage =
        std::variant<Nil, std::string, Numeric, bool, Date, Array, Reference, Block, Object>;

    Value() = default;
    static Value character(std::string bytes) { return Value(Storage(std::move(bytes))); }
    static Value integer(std::int64_t number, int width = Numeric::unsized) {
        return Value(Storage(Numeric{double(number), true, width, 0}));
    }
    static Value number(double number, int decimals, int width = Numeric::unsized);
    static Value logical(bool truth) { return Value(Storage(truth)); }
    static Value date(std::int32_t day_number) { return Value(Storage(Date{day_number})); }
    static Value array(ArrayElements elements);
    static Value reference(std::shared_ptr<Value> slot) { return Value(Storage(Reference{slot})); }
    static Value block(Block code) { return Value(Storage(std::move(code))); }
    static Value object(Object data) { return Value(Storage(std::move(data))); }

    // The value itself, or the value of the variable it refers to.
    const Value& target() const {
        const Value* at = this;
        while (const auto* reference = std::get_if<Reference>(&at->storage_)) {
            at = reference->slot.get();
        }
        return *at;
    }
    Value& target() {
        Value* at = this;
        while (auto* reference = std::get_if<Reference>(&at->storage_)) {
            at = reference->slot.get();
        }
        return *at;
    }
    bool is_reference() const { return std::holds_alternative<Reference>(storage_); }

    // Of the target. A reference never is its own target.
    Type type() const {
        constexpr Type types[] = {Type::nil,     Type::character, Type::numeric,
                                  Type::logical, Type::date,      Type::array,
                                  Type::nil,     Type::block,     Type::object};
        static_assert(std::size(types) == std::variant_size_v<Storage>,
                      "one type for each of Storage's alternatives, in their order");
        return types[target().storage_.index()];
    }
    bool is_nil() const { return type() == Type::nil; }
    bool is_character() const { return type() == Type::character; }
    bool is_numeric() const { return type() == Type::numeric; }
    bool is_logical() const { return type() == Type::logical; }
    bool is_date() const { return type() == Type::date; }
    bool is_array() const { return type() == Type::array; }
    bool is_block() const { return type() == Type::block; }
    bool is_object() const { return type() == Type::object; }

    // Accessors of the target; each requires that type.
    const std::string& as_character() const { return std::get<std::string>(target().storage_); }
    std::string& as_character() { return std::get<std::string>(target().storage_); }
    const Numeric& as_numeric() const { return std::get<Numeric>(target().storage_); }
    bool as_logical() const { return std::get<bool>(target().storage_); }
    Date as_date() const { return std::get<Date>(target().storage_); }
    const Array& as_array() const { return std::get<Array>(target().storage_); }
    const Block& as_block() const { return std::get<Block>(target().storage_); }
    const Object& as_object() const { return std::get<Object>(target().storage_); }
    const Reference& as_reference() const { return std::get<Reference>(storage_); }

    const Storage& storage() const { return storage_; }
    // For the machine's in-place arithmetic on a variable's number.
    Storage& storage_for_update() { return storage_; }

  private:
    explicit Value(Storage storage) : storage_(std::move(storage)) {}

    Storage storage_;
};

struct ObjectData {
    std::string class_name;
    std::vector<std::pair<std::string, Value>> members;

    // Null when the object has no member of that name (upper case).
    Value* member(std::string_view name);
};

// The letter VALTYPE gives: C, N, L, D, A, B, O, U.
char type_letter(Type type);

// 2^53: a double holds every whole number up to this exactly.
inline constexpr double largest_exact_integer = 9007199254740992.0;

// The text with a-z in upper case, as names and UPPER have it; other bytes stay.
std::string upper_case(std::string text);

// The first word of a value as the item layout holds it: the low 16 bits of a number's whole
// part, 0 or 1 for a logical, 0 for anything else.
std::uint16_t first_value_word(const Value& value);

} // namespace runtime
