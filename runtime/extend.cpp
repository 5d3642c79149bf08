/*
 * Hands a called function its arguments as plain numbers, truths and pointers, and collects its
 * result. An argument that is absent or of another type reads as zero, false or empty text instead
 * of failing. Text is lent as a copy in a block of the run time's allocator; return_loans carries
 * changes in the blocks back to variables passed by reference, and renew_loans carries changes in
 * the variables out to the blocks. The blocks live until the context is destroyed. The result is a
 * single value, so a later return call replaces an earlier one.
 */
#include "runtime/extend.hpp"

#include "runtime/runtime.hpp"

#include <cmath>

namespace runtime {

namespace {

constexpr double long_range = 4294967296.0;

// A number as a 32-bit integer: the fraction cut off, the rest taken modulo 2^32, as the
// conversion of the item's value to a long does.
std::int32_t to_long(double number) {
    const double whole = std::trunc(number);
    if (!std::isfinite(whole)) {
        return 0;
    }
    // The value must be brought into range first, since converting an out-of-range double to an
    // integer is undefined. 4294967301 wraps to 5; -1 becomes 4294967295, which the casts turn
    // back into -1.
    double wrapped = std::fmod(whole, long_range);
    if (wrapped < 0) {
        wrapped += long_range;
    }
    return std::int32_t(std::uint32_t(wrapped));
}

std::uint16_t type_code_of(const Value& value) {
    switch (value.type()) {
    case Type::character: return type_code::character;
    case Type::numeric: return type_code::numeric;
    case Type::logical: return type_code::logical;
    case Type::date: return type_code::date;
    case Type::array: return type_code::array;
    // A block or an object is of no type the extend interface knows.
    case Type::block:
    case Type::object:
    case Type::nil: break;
    }
    return type_code::none;
}

// Lets argument() and element() return a reference even when there is nothing at the place asked
// for.
const Value nil_value;

} // namespace

CallContext::CallContext(Runtime& runtime, std::vector<Value> arguments)
    : runtime_(runtime), arguments_(std::move(arguments)) {
    runtime_.enter_call(*this);
}

CallContext::~CallContext() {
    runtime_.leave_call(*this);
    // The blocks are released without copying anything back; changes reach the variables through
    // return_loans, which must have run before.
    for (const Loan& loan : loans_) {
        runtime_.allocator().release(loan.storage);
    }
}

const Value& CallContext::argument(int n) const {
    if (n < 1 || n > argument_count()) {
        return nil_value;
    }
    // A reference is followed to its variable, so readers built on this see the value itself.
    return arguments_[std::size_t(n - 1)].target();
}

const Value& CallContext::element(int n, int i) const {
    const Value& whole = argument(n);
    // Index 0 stands for the argument itself, array or not; elements count from 1.
    if (i == 0) {
        return whole;
    }
    if (!whole.is_array() || i < 0 || std::size_t(i) > whole.as_array()->size()) {
        return nil_value;
    }
    return (*whole.as_array())[std::size_t(i - 1)].target();
}

std::uint16_t CallContext::_parinfo(int n) const {
    if (n == 0) {
        return std::uint16_t(argument_count());
    }
    if (n < 0 || n > argument_count()) {
        return type_code::none;
    }
    // Asked of the stored argument, because argument() has already followed the reference.
    const bool by_reference = arguments_[std::size_t(n - 1)].is_reference();
    return std::uint16_t(type_code_of(argument(n)) | (by_reference ? type_code::by_reference : 0));
}

std::uint16_t CallContext::_parinfa(int n, int i) const {
    if (i == 0) {
        const Value& whole = argument(n);
        return whole.is_array() ? std::uint16_t(whole.as_array()->size()) : 0;
    }
    return type_code_of(element(n, i));
}

std::int16_t CallContext::_parni(int n, int i) const {
    const Value& value = element(n, i);
    // The low 16 bits are kept: 70000 gives 4464 and 40000 gives -25536.
    return value.is_numeric() ? std::int16_t(to_long(value.as_numeric().value)) : 0;
}

std::int32_t CallContext::_parnl(int n, int i) const {
    const Value& value = element(n, i);
    if (value.is_date()) {
        return value.as_date().day_number;
    }
    return value.is_numeric() ? to_long(value.as_numeric().value) : 0;
}

double CallContext::_parnd(int n, int i) const {
    const Value& value = element(n, i);
    return value.is_numeric() ? value.as_numeric().value : 0.0;
}

std::string CallContext::text_argument(int n, int i) const {
    const Value& value = element(n, i);
    return value.is_character() ? value.as_character() : std::string();
}

guest::FarPtr CallContext::_parc(int n, int i) {
    // Only a whole argument passed by reference is tied to its variable. Array elements and
    // arguments passed by value get 0, so a new block is lent at each call and nothing is copied
    // back.
    const bool whole_argument_by_reference =
        i == 0 && n >= 1 && n <= argument_count() && arguments_[std::size_t(n - 1)].is_reference();
    return lend(text_argument(n, i), whole_argument_by_reference ? n : 0);
}

std::uint16_t CallContext::_parclen(int n, int i) const {
    return std::uint16_t(text_argument(n, i).size());
}

bool CallContext::_parl(int n, int i) const {
    const Value& value = element(n, i);
    return value.is_logical() && value.as_logical();
}

RawArgument CallContext::raw_argument(int n) {
    const Value& value = argument(n);
    if (value.is_character()) {
        const auto length = std::uint16_t(value.as_character().size());
        return {_parc(n), length, 0};
    }
    return {{}, 0, first_value_word(value)};
}

guest::FarPtr CallContext::lend(const std::string& bytes, int copy_back_argument) {
    // Lending the same argument twice gives the same storage, so that nothing written through
    // the first pointer is lost.
    for (const Loan& loan : loans_) {
        if (copy_back_argument != 0 && loan.argument == copy_back_argument) {
            return loan.storage;
        }
    }
    const guest::FarPtr storage = runtime_.copy_to_block(bytes);
    // The length at the time of lending is kept; it fixes how many bytes are copied either way
    // later.
    loans_.push_back({storage, std::uint16_t(bytes.size()), copy_back_argument});
    return storage;
}

// Gives null for a loan with no variable, or one whose variable has since become another type or
// length and no longer fits the block.
Value* CallContext::variable_of(const Loan& loan) {
    if (loan.argument == 0) {
        return nullptr;
    }
    Value& variable = arguments_[std::size_t(loan.argument - 1)].target();
    const bool same_length =
        variable.is_character() && variable.as_character().size() == loan.length;
    return same_length ? &variable : nullptr;
}

void CallContext::return_loans() {
    for (const Loan& loan : loans_) {
        if (Value* variable = variable_of(loan)) {
            // The length stays as lent, so the function can change the characters of the variable
            // but not its size.
            variable->as_character() = runtime_.read_block(loan.storage, loan.length);
        }
    }
}

void CallContext::renew_loans() {
    for (Loan& loan : loans_) {
        if (Value* variable = variable_of(loan)) {
            runtime_.cpu().write_block(loan.storage, {reinterpret_cast<const std::uint8_t*>(
                                                          variable->as_character().data()),
                                                      loan.length});
        } else {
            // The loan is cut from its variable but not released, as the function may still hold
            // the pointer. A later _parc of that argument then lends a fresh block.
            loan.argument = 0;
        }
    }
}

void CallContext::_retc(guest::FarPtr text) {
    result_ = Value::character(runtime_.read_asciiz(text));
}

void CallContext::_retc(std::string_view text) {
    // Ends at the first zero byte, as the pointer form does; without one, find gives npos and the
    // whole text is taken.
    result_ = Value::character(std::string(text.substr(0, text.find('\0'))));
}

void CallContext::_retclen(guest::FarPtr text, std::uint16_t length) {
    result_ = Value::character(runtime_.read_block(text, length));
}

void CallContext::_retclen(std::string_view bytes) {
    result_ = Value::character(std::string(bytes));
}

void CallContext::_retni(int number) {
    _retnl(std::int32_t(number));
}

void CallContext::_retnl(std::int32_t number) {
    result_ = Value::integer(number, library_numeric_width);
}

void CallContext::_retnd(double number) {
    result_ = Value::number(number, runtime_.decimals(), Numeric::unsized);
}

void CallContext::_retl(int truth) {
    result_ = Value::logical(truth != 0);
}

void CallContext::_retc_block(guest::FarPtr block, std::uint16_t length) {
    // The bytes are copied before the block goes back to the allocator. The call takes over the
    // block, so the caller must not use or release it afterwards.
    result_ = Value::character(runtime_.read_block(block, length));
    runtime_.allocator().release(block);
}

} // namespace runtime
