#pragma once
// Reading a function's arguments as the run time's own functions do, for every function family:
// an argument of the wrong type is an argument error naming the function, and an optional one
// counts as left out when it is beyond the count or NIL.
#include "runtime/extend.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace runtime {

// Throws RuntimeError "argument error: <function>".
[[noreturn]] void argument_error(std::string_view function);

bool is_passed(const CallContext& call, int n);
const std::string& required_text(const CallContext& call, int n, std::string_view function);
double required_number(const CallContext& call, int n, std::string_view function);
// `fallback` when the argument is left out.
double number_or(const CallContext& call, int n, double fallback, std::string_view function);
// A whole number: the fraction cut, held within the range of an int.
int required_whole(const CallContext& call, int n, std::string_view function);
int whole_or(const CallContext& call, int n, int fallback, std::string_view function);
// Held within the range of an int; not-a-number gives 0.
int clamped_whole(double number);
// A count of characters: the fraction cut, negatives as 0, large ones held at the longest text
// plus one so that building the text reports the overflow.
std::size_t character_count(const CallContext& call, int n, std::string_view function);

} // namespace runtime
