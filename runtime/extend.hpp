#pragma once
// The extend interface: how a library function reads its arguments and leaves its result. A
// function takes only its CallContext and reaches everything through it.
//
// Arguments are counted from 1. A character argument handed out as a far pointer (_parc, the raw
// access) is lent: the run time copies it into its own storage in emulated memory for the length
// of the call, gives the storage back when the call returns, and copies it back into the caller's
// variable when that was passed by reference, so that writing through the pointer fills the
// variable in place. The run time's own code that runs in the middle of the call (a macro, a
// hot-key procedure) sees the variable as the storage holds it at that moment, and the call
// sees what that code assigned (Runtime::share_loans).
#include "guest/far_pointer.hpp"
#include "runtime/value.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

class Runtime;

// Type codes of _parinfo and _parinfa.
namespace type_code {
inline constexpr std::uint16_t none = 0;
inline constexpr std::uint16_t character = 1;
inline constexpr std::uint16_t numeric = 2;
inline constexpr std::uint16_t logical = 4;
inline constexpr std::uint16_t date = 8;
inline constexpr std::uint16_t alias = 16;
inline constexpr std::uint16_t by_reference = 32;
inline constexpr std::uint16_t memo = 65;
inline constexpr std::uint16_t array = 512;
} // namespace type_code

// The raw access to an argument: for a character value its storage and length, for a number or
// a logical its first value word. No type test is made.
struct RawArgument {
    guest::FarPtr storage;
    std::uint16_t length = 0;
    std::uint16_t first_word = 0;
};

class CallContext {
  public:
    static constexpr int library_numeric_width = 10;

    CallContext(Runtime& runtime, std::vector<Value> arguments);
    ~CallContext();
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;

    // _parinfo(0): the argument count; _parinfo(n): the type code of argument n (plus 32 when
    // passed by reference), 0 beyond the count.
    std::uint16_t _parinfo(int n) const;
    // _parinfa(n, 0): element count of array argument n; _parinfa(n, i): type code of element i.
    std::uint16_t _parinfa(int n, int i) const;
    // With i > 0 these read element i of array argument n.
    // 16-bit signed; a fraction is cut off; NIL, logical, character and date give 0.
    std::int16_t _parni(int n, int i = 0) const;
    // 32-bit; a date gives its day number; other non-numbers give 0.
    std::int32_t _parnl(int n, int i = 0) const;
    double _parnd(int n, int i = 0) const;
    // NUL-terminated characters, lent (see above); "" for a non-character.
    guest::FarPtr _parc(int n, int i = 0);
    std::uint16_t _parclen(int n, int i = 0) const;
    bool _parl(int n, int i = 0) const;
    // Follows a by-reference argument.
    RawArgument raw_argument(int n);
    // The bytes of a character argument on the host side, "" for a non-character.
    std::string text_argument(int n, int i = 0) const;

    // Results; a function that leaves none returns NIL.
    void _retc(guest::FarPtr text);
    void _retc(std::string_view text);
    void _retclen(guest::FarPtr text, std::uint16_t length);
    void _retclen(std::string_view bytes);
    // Numbers from int and long: the library's numeric result, an integer of display width 10.
    void _retni(int number);
    void _retnl(std::int32_t number);
    // Width 255, decimals of the current decimals setting.
    void _retnd(double number);
    // Non-zero is true.
    void _retl(int truth);
    // The in-place string result: a block from the run time's allocator passes to the run time
    // as a character result of `length` bytes; the caller no longer owns it.
    void _retc_block(guest::FarPtr block, std::uint16_t length);

    // The run time's own view of the call, for its built-ins.
    int argument_count() const { return int(arguments_.size()); }
    // NIL beyond the count. Follows a reference with target().
    const Value& argument(int n) const;
    void set_result(Value result) { result_ = std::move(result); }
    const Value& result() const { return result_; }
    Value take_result() { return std::move(result_); }
    // When the function has returned: lent storage of by-reference arguments goes back into
    // their variables.
    void complete() { return_loans(); }
    // Around the run time's own code in the middle of the call: the storage goes into the
    // variables, and after it the variables' texts come back into the storage. A variable that
    // was given a text of another length (or another type) keeps it: its storage is no longer
    // copied back.
    void return_loans();
    void renew_loans();

    // Everything else: the machine, the allocator, hot keys, macro evaluation, file routines,
    // decimals, the DOS version, the file handle limit.
    Runtime& runtime() { return runtime_; }

  private:
    struct Loan {
        guest::FarPtr storage;
        std::uint16_t length;
        int argument; // 0 when it may not be copied back
    };
    const Value& element(int n, int i) const;
    // The variable a loan is copied back into, when it still holds a text of the loan's length.
    Value* variable_of(const Loan& loan);
    guest::FarPtr lend(const std::string& bytes, int copy_back_argument);

    Runtime& runtime_;
    std::vector<Value> arguments_;
    Value result_;
    std::vector<Loan> loans_;
};

} // namespace runtime
