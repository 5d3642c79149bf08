#pragma once
// Expressions evaluated by a run time in a test: their values, with an error reported by the
// test, and what ? would show of them.
#include "runtime/format.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace wenk_test {

inline runtime::Value evaluate(runtime::Runtime& runtime, std::string_view text) {
    try {
        return runtime.evaluate_macro(text);
    } catch (const runtime::RuntimeError& error) {
        ADD_FAILURE() << error.describe();
        return {};
    }
}

// Without the padding of numbers.
inline std::string shown(runtime::Runtime& runtime, std::string_view text) {
    const runtime::Value value = evaluate(runtime, text);
    const std::string display = runtime::display_text(value);
    const std::size_t first = display.find_first_not_of(' ');
    return value.is_numeric() && first != std::string::npos ? display.substr(first) : display;
}

} // namespace wenk_test
