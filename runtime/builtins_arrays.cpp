// The run time's array functions that take no code block (ASCAN, ASORT and AEVAL, which may
// take one, are the language's).
#include "runtime/arguments.hpp"
#include "runtime/builtin_families.hpp"
#include "runtime/extend.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cmath>

namespace runtime {

namespace {

// The most elements one array may have; the family's 4,096 is lifted well past a million.
constexpr std::size_t most_elements = 16'777'216;

ArrayElements& required_array(const CallContext& call, int n, std::string_view name) {
    if (!call.argument(n).is_array()) {
        argument_error(name);
    }
    return *call.argument(n).as_array();
}

std::size_t element_count(const CallContext& call, int n, std::string_view name) {
    const double count = std::trunc(required_number(call, n, name));
    if (count > double(most_elements)) {
        throw RuntimeError{"array too large: " + std::string(name)};
    }
    return count < 0 ? 0 : std::size_t(count);
}

// An index from 1 as an offset; `fallback` (from 1) when it is left out.
std::size_t index_or(const CallContext& call, int n, std::size_t fallback, std::string_view name) {
    const double index =
        is_passed(call, n) ? std::trunc(required_number(call, n, name)) : double(fallback);
    return index < 1 ? 0 : std::size_t(std::min(index, double(most_elements))) - 1;
}

// The span [start, start + count) of `size` elements, cut to what is there.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};

Span span_of(const CallContext& call, int start_argument, std::size_t size, std::string_view name) {
    const std::size_t start = std::min(index_or(call, start_argument, 1, name), size);
    const std::size_t rest = size - start;
    const std::size_t count = is_passed(call, start_argument + 1)
                                  ? std::min(element_count(call, start_argument + 1, name), rest)
                                  : rest;
    return {start, start + count};
}

Value array_of_dimensions(const CallContext& call, int dimension) {
    const std::size_t count = element_count(call, dimension, "ARRAY");
    ArrayElements elements(count);
    if (dimension < call.argument_count()) {
        for (Value& element : elements) {
            element = array_of_dimensions(call, dimension + 1);
        }
    }
    return Value::array(std::move(elements));
}

// ARRAY(n [, m ...]): each dimension an array of the next, NIL at the bottom.
void array(CallContext& call) {
    if (call.argument_count() == 0) {
        argument_error("ARRAY");
    }
    // All the dimensions together, so that ARRAY(5000, 5000) is refused before it is built.
    double elements = 1;
    for (int dimension = 1; dimension <= call.argument_count(); ++dimension) {
        elements *= std::max(1.0, double(element_count(call, dimension, "ARRAY")));
        if (elements > double(most_elements)) {
            throw RuntimeError{"array too large: ARRAY"};
        }
    }
    call.set_result(array_of_dimensions(call, 1));
}

void array_add(CallContext& call) {
    ArrayElements& elements = required_array(call, 1, "AADD");
    if (elements.size() >= most_elements) {
        throw RuntimeError{"array too large: AADD"};
    }
    elements.push_back(call.argument(2));
    call.set_result(call.argument(2));
}

void array_size(CallContext& call) {
    required_array(call, 1, "ASIZE").resize(element_count(call, 2, "ASIZE"));
    call.set_result(call.argument(1));
}

// ADEL and AINS keep the length: what falls off the end is lost, the freed place is NIL.
void array_delete(CallContext& call) {
    ArrayElements& elements = required_array(call, 1, "ADEL");
    const std::size_t at = index_or(call, 2, 0, "ADEL");
    if (at < elements.size()) {
        std::move(elements.begin() + std::ptrdiff_t(at) + 1, elements.end(),
                  elements.begin() + std::ptrdiff_t(at));
        elements.back() = Value();
    }
    call.set_result(call.argument(1));
}

void array_insert(CallContext& call) {
    ArrayElements& elements = required_array(call, 1, "AINS");
    const std::size_t at = index_or(call, 2, 0, "AINS");
    if (at < elements.size()) {
        std::move_backward(elements.begin() + std::ptrdiff_t(at), elements.end() - 1,
                           elements.end());
        elements[at] = Value();
    }
    call.set_result(call.argument(1));
}

void array_fill(CallContext& call) {
    ArrayElements& elements = required_array(call, 1, "AFILL");
    const Span span = span_of(call, 3, elements.size(), "AFILL");
    std::fill(elements.begin() + std::ptrdiff_t(span.start),
              elements.begin() + std::ptrdiff_t(span.end), call.argument(2));
    call.set_result(call.argument(1));
}

// ACOPY(aSource, aTarget [, nStart [, nCount [, nTargetPos]]]): as many as fit.
void array_copy(CallContext& call) {
    const ArrayElements& source = required_array(call, 1, "ACOPY");
    ArrayElements& target = required_array(call, 2, "ACOPY");
    const Span span = span_of(call, 3, source.size(), "ACOPY");
    const std::size_t to = std::min(index_or(call, 5, 1, "ACOPY"), target.size());
    const std::size_t count = std::min(span.end - span.start, target.size() - to);
    const ArrayElements copied(source.begin() + std::ptrdiff_t(span.start),
                               source.begin() + std::ptrdiff_t(span.start + count));
    std::ranges::copy(copied, target.begin() + std::ptrdiff_t(to));
    call.set_result(call.argument(2));
}

// Nested arrays are copied too; an array met again on the way down is refused, since a
// clone of a cycle would never end.
Value clone(const Value& value, std::vector<const ArrayElements*>& path) {
    if (!value.is_array()) {
        return value;
    }
    const ArrayElements& elements = *value.as_array();
    if (std::ranges::find(path, &elements) != path.end()) {
        throw RuntimeError{"argument error: ACLONE of an array that holds itself"};
    }
    path.push_back(&elements);
    ArrayElements copy;
    copy.reserve(elements.size());
    for (const Value& element : elements) {
        copy.push_back(clone(element, path));
    }
    path.pop_back();
    return Value::array(std::move(copy));
}

void array_clone(CallContext& call) {
    required_array(call, 1, "ACLONE");
    std::vector<const ArrayElements*> path;
    call.set_result(clone(call.argument(1), path));
}

void array_tail(CallContext& call) {
    const ArrayElements& elements = required_array(call, 1, "ATAIL");
    call.set_result(elements.empty() ? Value() : elements.back());
}

} // namespace

void bind_array_builtins(SymbolTable& symbols) {
    const BuiltinEntry family[] = {
        {"ARRAY", array},       {"AADD", array_add},     {"ASIZE", array_size},
        {"ADEL", array_delete}, {"AINS", array_insert},  {"AFILL", array_fill},
        {"ACOPY", array_copy},  {"ACLONE", array_clone}, {"ATAIL", array_tail},
    };
    bind_builtin_family(symbols, family);
}

} // namespace runtime
